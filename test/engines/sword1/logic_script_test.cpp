#include <gtest/gtest.h>

#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

enum Op {
	IT_CALL = 1, IT_PUSH, IT_PUSHVARIABLE, IT_NOTEQUAL, IT_ISEQUAL, IT_PLUS, IT_TIMES, IT_ANDAND, IT_OROR,
	IT_LESSTHAN, IT_NOT, IT_MINUS, IT_AND, IT_OR, IT_GTE, IT_LTE, IT_DEVIDE, IT_GT, IT_SCRIPTEND = 20,
	IT_POPVAR, IT_POPLONGOFFSET, IT_PUSHLONGOFFSET, IT_SKIPONFALSE, IT_SKIP, IT_SWITCH, IT_SKIPONTRUE,
	IT_PRINTF, IT_RESTARTSCRIPT = 30, IT_POPWORDOFFSET, IT_PUSHWORDOFFSET
};
enum { FN_PAUSE = 19, FN_SUB_SCRIPT = 25, FN_SEND_SYNC = 29 };

const uint32 kModule = 0x01030000;  // section 1's scripts
const int32 kSection1 = 0x10000;

typedef std::vector<std::vector<int32>> Scripts;

class Sword1ScriptTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		SwordEngine::_state.isDemo = false;
		memset(&_cpt, 0, sizeof(_cpt));
	}
	void TearDown() override {
		SwordEngine::_state.isDemo = false;
		_logic.reset();
		_objects.reset();
		_res.reset();
	}

	Logic &load(const Scripts &scripts, int version = 13) {
		_logic.reset();
		_objects.reset();
		_res.reset();
		ClusterSet set;
		if (!_playerWords.empty())
			set.resource(compactListId(PLAYER_OBJECT / 0x10000)) = compactSectionBytes({ _playerWords }, false);
		addResidentSections(set);
		set.resource(kModule) = scriptModuleBytes(scripts, false, version);
		_game.clear();
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_logic.reset(new Logic(_objects.get(), _res.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
		_logic->initialize();
		return *_logic;
	}

	// Runs script n of the module from its start at level 0.
	int run(size_t n) {
		_cpt.scriptStack.stackLevel = 0;
		_cpt.scriptStack.scriptIds[0] = _cpt.scriptStack.resumePositions[0] = kSection1 + (int32)n;
		return _logic->runScriptStack(&_cpt, 0x123);
	}

	// A script of one instruction sequence that ends with a yielding pause,
	// so that level 0 does not end.
	static std::vector<int32> thenPause(std::vector<int32> code) {
		for (int32 w : std::vector<int32>{ IT_PUSH, 1, IT_CALL, FN_PAUSE, 1, IT_SCRIPTEND })
			code.push_back(w);
		return code;
	}

	TempGameDir _game{ "sword1" };
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Logic> _logic;
	Compact _cpt;
	// The player's words, when a test needs it longer than its fields.
	std::vector<int32> _playerWords;
};

} // End of anonymous namespace

TEST_F(Sword1ScriptTest, OperatorsWorkOnTheTwoTopValues) {
	struct Case {
		Op op;
		int32 a, b, expected;
	} cases[] = {
		{ IT_PLUS, 5, -7, -2 }, { IT_MINUS, 5, 7, -2 }, { IT_TIMES, -3, 4, -12 }, { IT_DEVIDE, -7, 2, -3 },
		{ IT_DEVIDE, 7, 0, 0 }, { IT_DEVIDE, INT32_MIN, -1, INT32_MIN }, { IT_PLUS, INT32_MAX, 1, INT32_MIN },
		{ IT_LESSTHAN, 2, 3, 1 }, { IT_LESSTHAN, 3, 3, 0 }, { IT_GTE, 3, 3, 1 }, { IT_LTE, 4, 3, 0 },
		{ IT_GT, 4, 3, 1 }, { IT_NOTEQUAL, 4, 3, 1 }, { IT_ISEQUAL, 4, 4, 1 }, { IT_ANDAND, 2, 0, 0 },
		{ IT_ANDAND, 2, -1, 1 }, { IT_OROR, 0, 0, 0 }, { IT_OROR, 0, 9, 1 }, { IT_AND, 6, 3, 2 }, { IT_OR, 6, 3, 7 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.a << ", " << c.b);
		load({ thenPause({ IT_PUSH, c.a, IT_PUSH, c.b, c.op, IT_POPVAR, 100 }) });
		run(0);
		EXPECT_EQ(c.expected, (int32)Logic::_scriptVars[100]);
	}
	load({ thenPause({ IT_PUSH, 0, IT_NOT, IT_POPVAR, 100, IT_PUSH, 5, IT_NOT, IT_POPVAR, 101 }) });
	run(0);
	EXPECT_EQ(1u, Logic::_scriptVars[100]);
	EXPECT_EQ(0u, Logic::_scriptVars[101]);
}

TEST_F(Sword1ScriptTest, JumpsAndSwitchesCountFromTheirOwnWord) {
	struct Case {
		const char *name;
		std::vector<int32> code;
		int32 expected;
	} cases[] = {
		// Skip over "push 1; popvar 100" (4 words): the jump word + 1 + 4.
		{ "skip on false taken", { IT_PUSH, 0, IT_SKIPONFALSE, 5, IT_PUSH, 1, IT_POPVAR, 100 }, 0 },
		{ "skip on false not taken", { IT_PUSH, 1, IT_SKIPONFALSE, 5, IT_PUSH, 1, IT_POPVAR, 100 }, 1 },
		{ "skip on true taken", { IT_PUSH, 1, IT_SKIPONTRUE, 5, IT_PUSH, 1, IT_POPVAR, 100 }, 0 },
		{ "skip", { IT_SKIP, 5, IT_PUSH, 1, IT_POPVAR, 100 }, 0 },
		// switch v: count, (value, jump) pairs, default jump; a jump counts
		// from its pair's value word, the default from its own word.
		{ "switch, first matching pair wins",
		  { IT_PUSH, 2, IT_SWITCH, 2, 2, 5, 2, 9, 7,
		    IT_PUSH, 7, IT_POPVAR, 100, IT_SKIP, 5, IT_PUSH, 8, IT_POPVAR, 100 }, 7 },
		{ "switch, default",
		  { IT_PUSH, 9, IT_SWITCH, 1, 2, 3, 7, IT_PUSH, 7, IT_POPVAR, 100, IT_SKIP, 5, IT_PUSH, 8, IT_POPVAR, 100 }, 8 },
		{ "switch with count 0",
		  { IT_PUSH, 2, IT_SWITCH, 0, 7, IT_PUSH, 7, IT_POPVAR, 100, IT_SKIP, 5, IT_PUSH, 8, IT_POPVAR, 100 }, 8 },
		{ "restart goes to the script's entry",
		  { IT_PUSHVARIABLE, 100, IT_PUSH, 1, IT_PLUS, IT_POPVAR, 100, IT_PUSHVARIABLE, 100, IT_PUSH, 3, IT_LESSTHAN,
		    IT_SKIPONFALSE, 2, IT_RESTARTSCRIPT }, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load({ thenPause(c.code) });
		Logic::_scriptVars[100] = 0;
		run(0);
		EXPECT_EQ(c.expected, (int32)Logic::_scriptVars[100]);
	}
}

TEST_F(Sword1ScriptTest, CompactFieldsAreAddressedByByteOffset) {
	load({ thenPause({ IT_PUSHLONGOFFSET, 44, IT_PUSH, 10, IT_PLUS, IT_POPLONGOFFSET, 48,
	                   IT_PUSH, 0x12345, IT_POPWORDOFFSET, 232, IT_PUSHWORDOFFSET, 44, IT_POPVAR, 100 }) });
	_cpt.posX = 0x70001;
	run(0);
	EXPECT_EQ(0x70001 + 10, _cpt.posY);
	EXPECT_EQ(0x2345, _cpt.unused232[0]);
	EXPECT_EQ(1u, Logic::_scriptVars[100]);
	// An offset outside the compact reads 0 and writes nothing.
	load({ thenPause({ IT_PUSH, 5, IT_POPLONGOFFSET, 340, IT_PUSHLONGOFFSET, -4, IT_POPVAR, 100 }) });
	testing::internal::CaptureStderr();
	run(0);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("field offset 340 lies outside the compact"));
	EXPECT_EQ(0u, Logic::_scriptVars[100]);
}

// A byte offset need not fall on a field's first byte: inside the record it
// names the four bytes that start there.
TEST_F(Sword1ScriptTest, AnOffsetBetweenTwoFieldsReachesTheFourBytesThere) {
	const int32 kMid = 46;  // the upper half of posX and the lower half of posY
	load({ thenPause({ IT_PUSHLONGOFFSET, kMid, IT_POPVAR, 100, IT_PUSHWORDOFFSET, kMid, IT_POPVAR, 101,
	                   IT_PUSH, 0x0A0B0C0D, IT_POPLONGOFFSET, kMid + 4 }) });
	_cpt.posX = 0x11223344;
	_cpt.posY = 0x55667788;
	const byte *bytes = (const byte *)&_cpt;
	int32 expectedRead;
	memcpy(&expectedRead, bytes + kMid, 4);
	testing::internal::CaptureStderr();
	run(0);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	EXPECT_EQ(expectedRead, (int32)Logic::_scriptVars[100]);
	EXPECT_EQ((uint32)(expectedRead & 0xFFFF), Logic::_scriptVars[101]);
	int32 written;
	memcpy(&written, bytes + kMid + 4, 4);
	EXPECT_EQ(0x0A0B0C0D, written);
}

// The walk steps follow the fields in the compact's record: scripts reach
// them by byte offset like any field.
TEST_F(Sword1ScriptTest, TheWalkStepsAfterTheFieldsAreAddressedByByteOffsetToo) {
	const int32 kStep0X = COMPACT_FIELDS_SIZE + 4, kStep0Y = COMPACT_FIELDS_SIZE + 8;
	_playerWords.assign(COMPACT_FIELDS_SIZE / 4 + ROUTE_STEP_SIZE / 4, 0);
	load({ thenPause({ IT_PUSH, 9, IT_POPLONGOFFSET, kStep0X, IT_PUSHLONGOFFSET, kStep0X, IT_POPVAR, 100,
	                   IT_PUSH, 0x12345, IT_POPWORDOFFSET, kStep0Y, IT_PUSHWORDOFFSET, kStep0Y, IT_POPVAR, 101 }) });
	ASSERT_EQ((uint32)(COMPACT_FIELDS_SIZE + ROUTE_STEP_SIZE), _objects->compactLength(PLAYER_OBJECT));
	Compact *player = _objects->fetchObject(PLAYER_OBJECT);
	player->scriptStack.stackLevel = 0;
	player->scriptStack.scriptIds[0] = player->scriptStack.resumePositions[0] = kSection1;
	testing::internal::CaptureStderr();
	_logic->runScriptStack(player, PLAYER_OBJECT);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	const int32 *step = (const int32 *)((const byte *)player + COMPACT_FIELDS_SIZE);
	EXPECT_EQ(9, step[1]);
	EXPECT_EQ(0x2345, step[2]);
	EXPECT_EQ(9u, Logic::_scriptVars[100]);
	EXPECT_EQ(0x2345u, Logic::_scriptVars[101]);

	// The record ends with the compact's section, whatever id the script
	// runs with: a mouse script on the player reaches its last word, and
	// nothing past it.
	const int32 kLastWord = COMPACT_FIELDS_SIZE + ROUTE_STEP_SIZE - 4;
	load({ thenPause({ IT_PUSH, 6, IT_POPLONGOFFSET, kLastWord, IT_PUSH, 5, IT_POPLONGOFFSET, kLastWord + 4 }) });
	player = _objects->fetchObject(PLAYER_OBJECT);
	Logic::_scriptVars[SV_HOVER_OBJECT] = 0x123;
	testing::internal::CaptureStderr();
	_logic->runPointerScript(player, kSection1);
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(6, *(const int32 *)((const byte *)player + kLastWord));
	EXPECT_NE(std::string::npos, log.find("field offset 360 lies outside the compact")) << log;
	EXPECT_EQ(std::string::npos, log.find("field offset 356")) << log;
}

TEST_F(Sword1ScriptTest, TheDemoNumbersItsVariablesHigher) {
	struct Case {
		int32 var;
		uint32 written;
	} cases[] = { { 396, 396 }, { 397, 398 }, { 697, 698 }, { 698, 700 }, { 1176, 1178 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.var);
		SwordEngine::_state.isDemo = true;
		load({ thenPause({ IT_PUSH, 77, IT_POPVAR, c.var, IT_PUSHVARIABLE, c.var, IT_POPVAR, 100 }) });
		EXPECT_EQ(1u, Logic::_scriptVars[SV_DEMO_RUN]);
		run(0);
		EXPECT_EQ(77u, Logic::_scriptVars[c.written]);
		EXPECT_EQ(77u, Logic::_scriptVars[100]);
	}
	// A number that maps past the variables changes none of them.
	SwordEngine::_state.isDemo = true;
	load({ thenPause({ IT_PUSH, 77, IT_POPVAR, 1177 }) });
	testing::internal::CaptureStderr();
	run(0);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("writes script variable 1177"));
}

TEST_F(Sword1ScriptTest, ACallWithANegativeNumberOfArgumentsCallsTheFunctionWithoutWarning) {
	for (int32 count : { -1, INT32_MIN }) {
		SCOPED_TRACE(count);
		// fnPause with no arguments: a pause of 0 cycles, and a yield.
		Logic &logic = load({ thenPause({ IT_PUSH, 9, IT_CALL, FN_PAUSE, count, IT_PUSH, 4, IT_POPVAR, 103 }) });
		_cpt.pause = 77;
		_cpt.logic = LT_RUN_SCRIPT;
		testing::internal::CaptureStderr();
		run(0);
		EXPECT_EQ("", testing::internal::GetCapturedStderr());
		EXPECT_EQ(0, _cpt.pause);
		EXPECT_EQ(LT_COUNTDOWN, _cpt.logic);
		// The function yielded: the script stops there, and its next turn
		// goes on after the call.
		EXPECT_EQ(0u, Logic::_scriptVars[103]);
		logic.runScriptStack(&_cpt, 0x123);
		EXPECT_EQ(4u, Logic::_scriptVars[103]);
	}
}

// Only a count above six skips the call: a negative count pops nothing and
// calls the function with all its arguments 0.
TEST_F(Sword1ScriptTest, ACallWithANegativeCountRunsTheFunctionWithZeroArguments) {
	const int32 kAddObject = 64;
	for (int32 count : { -1, INT32_MIN }) {
		SCOPED_TRACE(count);
		load({ thenPause({ IT_PUSH, 5, IT_CALL, kAddObject, count, IT_POPVAR, 103 }) });
		ASSERT_EQ(74u, Logic::_scriptVars[SV_INVENTORY_FLAGS]);
		run(0);
		EXPECT_EQ(1u, Logic::_scriptVars[SV_INVENTORY_FLAGS]) << "fnAddObject(0) ran";
		EXPECT_EQ(5u, Logic::_scriptVars[103]) << "nothing was popped and the script went on";
	}
}

TEST_F(Sword1ScriptTest, AYieldingCallResumesAfterItAndASubScriptReturnsToItsCaller) {
	Logic &logic = load({
		thenPause({ IT_PUSH, 3, IT_POPVAR, 100 }),
		// Script 1 calls script 2 as a sub-script, then sets 101.
		thenPause({ IT_PUSH, kSection1 + 2, IT_CALL, FN_SUB_SCRIPT, 1, IT_PUSH, 1, IT_POPVAR, 101 }),
		{ IT_PUSH, 2, IT_POPVAR, 102, IT_SCRIPTEND },
		// Too many arguments: nothing is called, the script goes on.
		thenPause({ IT_CALL, FN_SEND_SYNC, 7, IT_PUSH, 4, IT_POPVAR, 103 }),
	});
	EXPECT_EQ(1, run(0));
	EXPECT_EQ(3u, Logic::_scriptVars[100]);
	EXPECT_EQ(LT_COUNTDOWN, _cpt.logic);
	EXPECT_EQ(1, _cpt.pause);
	// It stopped after the call: the next turn ends the script, fatal at
	// level 0.
	// Script 0 starts at word 5 (4 entries); the call ends 4 + 5 words in.
	EXPECT_EQ(5 + 4 + 5, _cpt.scriptStack.resumePositions[0]);
	EXPECT_DEATH(logic.runScriptStack(&_cpt, 0x123), "basescript 65536 for cpt 291 ended!");

	// The call pushed level 1; the object's next script turn (the same
	// cycle, in the logic loop) runs it, and its end resumes level 0.
	run(1);
	EXPECT_EQ(1, _cpt.scriptStack.stackLevel);
	EXPECT_EQ(0u, Logic::_scriptVars[102]);
	EXPECT_EQ(1, logic.runScriptStack(&_cpt, 0x123));
	EXPECT_EQ(0, _cpt.scriptStack.stackLevel);
	EXPECT_EQ(2u, Logic::_scriptVars[102]);
	EXPECT_EQ(1u, Logic::_scriptVars[101]);

	testing::internal::CaptureStderr();
	run(3);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("mcode[29]: too many arguments(7)"));
	// No function ran, so the call's result is still 0: the script stops.
	EXPECT_EQ(0u, Logic::_scriptVars[103]);
	logic.runScriptStack(&_cpt, 0x123);
	EXPECT_EQ(4u, Logic::_scriptVars[103]);
}

TEST_F(Sword1ScriptTest, DamagedScriptsAreClearErrors) {
	struct Case {
		const char *name;
		std::vector<int32> code;
		int version;
		int32 startLevel;
		const char *message;
	} cases[] = {
		{ "invalid operator", { 19 }, 13, 0, "Invalid operator 19" },
		{ "operator past the table", { 33 }, 13, 0, "Invalid operator 33" },
		{ "wrong version", { IT_SCRIPTEND }, 12, 0, "Illegal script version!" },
		{ "script function past the table", { IT_CALL, 100, 0 }, 13, 0, "script function 100, which does not exist" },
		{ "jump out of the module", { IT_SKIP, 1000 }, 13, 0, "position 1003 lies outside its module" },
		{ "code runs off the end", { IT_PUSH }, 13, 0, "lies outside its module" },
		{ "stack overflow", { IT_PUSH, 1, IT_SKIP, -3 }, 13, 0, "stackIdx <= MAX_STACK_SIZE" },
		{ "pop from an empty stack", { IT_POPVAR, 100 }, 13, 0, "stackIdx <= MAX_STACK_SIZE" },
		{ "endless loop", { IT_SKIP, -1 }, 13, 0, "runs without end" },
		{ "sixth level", { IT_PUSH, kSection1, IT_CALL, FN_SUB_SCRIPT, 1 }, 13, 4, "script level exceeded in fnSubScript" },
		{ "level outside the tree", { IT_SCRIPTEND }, 13, 5, "script level 5 outside its tree" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load({ c.code }, c.version);
		EXPECT_DEATH({
			_cpt.scriptStack.stackLevel = c.startLevel;
			for (int i = 0; i < 5; i++)
				_cpt.scriptStack.scriptIds[i] = _cpt.scriptStack.resumePositions[i] = kSection1;
			_logic->runScriptStack(&_cpt, 0x123);
		}, c.message);
	}
	// A module too short for its header.
	{
		ClusterSet set;
		addResidentSections(set);
		set.resource(kModule) = Bytes(8, 0);
		_game.clear();
		writeClusters(_game, set);
		ResMan res("swordres.rif", false);
		ObjectMan objects(&res);
		Logic logic(&objects, &res, nullptr, nullptr, nullptr, nullptr, nullptr);
		_cpt.scriptStack.stackLevel = 0;
		_cpt.scriptStack.scriptIds[0] = _cpt.scriptStack.resumePositions[0] = kSection1;
		EXPECT_DEATH(logic.runScriptStack(&_cpt, 0x123), "Invalid script module!");
	}
	load({ { IT_SCRIPTEND } });
	EXPECT_DEATH({
		_cpt.scriptStack.scriptIds[0] = _cpt.scriptStack.resumePositions[0] = kSection1 + 5;
		_logic->runScriptStack(&_cpt, 0x123);
	}, "Script number out of bounds");
	EXPECT_DEATH({
		_cpt.scriptStack.scriptIds[0] = _cpt.scriptStack.resumePositions[0] = 30 * kSection1;
		_logic->runScriptStack(&_cpt, 0x123);
	}, "Script id 1966080 not found");
}

TEST_F(Sword1ScriptTest, TheNewGameStartsWithItsScriptVariables) {
	load({ { IT_SCRIPTEND } });
	struct Case {
		uint32 var, value;
	} cases[] = { { 42, 448 }, { 43, 378 }, { 147, 71 }, { 988, 2 }, { 1058, 1 }, { 1101, 44 }, { 1102, 48 },
	              { 1126, 74 }, { 56, 0 }, { 0, 0 }, { 1178, 0 } };
	for (const Case &c : cases)
		EXPECT_EQ(c.value, Logic::_scriptVars[c.var]) << c.var;
}
