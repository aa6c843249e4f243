// Logic resources and the interpreter: messages, flags and variables, the
// condition lists, the commands on variables, flags and logics.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/agi/agi.h"
#include "engines/agi/loader.h"
#include "test/engines/agi/agi_rig.h"

#include <functional>
#include <string.h>

using namespace AgiFixture;

namespace {

// A game whose logics are given, started up to the point where logic 0 is
// loaded; the test then runs logics itself.
class LogicRig {
public:
	explicit LogicRig(const GameSpec &game, uint32 features = 0) {
		rig.write(game, 0x2917, features);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm)
			vm->initGameState();
		testing::internal::GetCapturedStdout();
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
};

GameSpec gameWithLogic0(const Bytes &code, std::vector<std::string> messages = {}) {
	GameSpec game;
	game.logics[0].code = code;
	game.logics[0].messages = messages;
	game.objects = { { "lamp", 4 }, { "key", 255 } };
	return game;
}

// An if-block: ff <conditions> ff <length> <block>.
Bytes ifBlock(const Bytes &conditions, const Bytes &block) {
	Bytes out = { 0xFF };
	out.reserve(conditions.size() + block.size() + 3);
	out.insert(out.end(), conditions.begin(), conditions.end());
	out.push_back(0xFF);
	out.push_back((byte)(block.size() & 0xFF));
	out.push_back((byte)(block.size() >> 8));
	out.insert(out.end(), block.begin(), block.end());
	return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
	Bytes out;
	for (const Bytes &p : parts)
		out.insert(out.end(), p.begin(), p.end());
	return out;
}

TEST(AgiLogicTest, MessagesAreDescrambledWithTheGamesKey) {
	struct Case {
		uint32 features;
		const char *key;
	};
	const Case cases[] = { { 0, kScrambleKey }, { Agi::kFeatureAgds, kScrambleKeyAgds } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		GameSpec game = gameWithLogic0({ 0x00 });
		game.logics[1].code = { 0x00 };
		game.logics[1].messages = { "First message", "", "Third one" };
		game.messageKey = c.key;
		GameRig rig;
		rig.write(game, 0x2917, c.features);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		ASSERT_TRUE(vm);
		vm->initGameState();
		testing::internal::GetCapturedStdout();
		if (c.features & Agi::kFeatureAgds) {
			// The two keys scramble the same messages apart.
			Bytes plain = writeLogic(game.logics[1], c.key);
			EXPECT_NE(plain, writeLogic(game.logics[1], kScrambleKey));
		}
		ASSERT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourceLogic, 1));
		const Agi::AgiLogic &logic = vm->_game.logics[1];
		ASSERT_EQ(3, logic.numTexts);
		EXPECT_STREQ("First message", logic.texts[0]);
		EXPECT_STREQ("", logic.texts[1]);
		EXPECT_STREQ("Third one", logic.texts[2]);
		EXPECT_STREQ("", logic.texts[3]);
	}
}

TEST(AgiLogicTest, DescramblingTwiceGivesTheBytesBack) {
	LogicRig r(gameWithLogic0({ 0x00 }));
	ASSERT_TRUE(r.vm);
	uint8 bytes[30];
	for (int i = 0; i < 30; i++)
		bytes[i] = (uint8)(i * 13);
	uint8 copy[30];
	memcpy(copy, bytes, 30);
	r.vm->descramble(bytes, 30);
	EXPECT_EQ(copy[0] ^ 'M', bytes[0]);
	EXPECT_EQ(copy[11] ^ 'M', bytes[11]);
	r.vm->descramble(bytes, 30);
	EXPECT_EQ(0, memcmp(copy, bytes, 30));
}

TEST(AgiLogicTest, MessageTablesOutsideTheResourceAreRefusedOrCut) {
	struct Case {
		const char *name;
		Bytes resource;
		int numTexts;
		int size;
	};
	const Case cases[] = {
		// No messages at all: one empty entry.
		{ "no messages", { 1, 0, 0x00, 0, 0, 0 }, 0, 3 },
		// 200 messages claimed in a 9-byte resource.
		{ "count", { 1, 0, 0x00, 200, 4, 0, 2, 0, 'a' }, 0, 3 },
		// A message offset past the end reads as empty.
		{ "offset", { 1, 0, 0x00, 1, 2, 0, 0xF0, 0x7F }, 1, 3 },
		// A code length past the data is cut to the data.
		{ "code", { 0xFF, 0x7F, 0x00, 0x01 }, 0, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0({ 0x00 }));
		ASSERT_TRUE(r.vm);
		Agi::AgiLogic &logic = r.vm->_game.logics[7];
		logic.data = (uint8 *)calloc(c.resource.size() + Agi::kResourcePadding, 1);
		memcpy(logic.data, c.resource.data(), c.resource.size());
		logic.dataLength = (int)c.resource.size();
		ASSERT_EQ(Agi::errOK, r.vm->prepareLogic(7));
		EXPECT_EQ(c.numTexts, logic.numTexts);
		EXPECT_EQ(c.size, logic.size);
		for (int i = 0; i <= logic.numTexts; i++)
			EXPECT_STREQ("", logic.texts[i]);
		r.vm->unloadLogic(7);
	}
}

TEST(AgiLogicTest, FlagsAreBitsAndVariablesBytes) {
	LogicRig r(gameWithLogic0({ 0x00 }));
	ASSERT_TRUE(r.vm);
	r.vm->setFlag(9, 1);
	EXPECT_EQ(0x02, r.vm->_game.flags[1]);
	EXPECT_EQ(1, r.vm->getFlag(9));
	r.vm->setFlag(9, 0);
	EXPECT_EQ(0, r.vm->getFlag(9));
	r.vm->setVar(3, 300);
	EXPECT_EQ(44, r.vm->getVar(3));
}

TEST(AgiInterpreterTest, VariableCommandsWrapAsBytes) {
	struct Case {
		const char *name;
		Bytes code;
		int var;
		int expected;
	};
	const Case cases[] = {
		{ "increment stops at 255", { 0x03, 30, 255, 0x01, 30, 0x00 }, 30, 255 },
		{ "decrement stops at 0", { 0x03, 30, 0, 0x02, 30, 0x00 }, 30, 0 },
		{ "addn wraps", { 0x03, 30, 250, 0x05, 30, 10, 0x00 }, 30, 4 },
		{ "subn wraps", { 0x03, 30, 5, 0x07, 30, 10, 0x00 }, 30, 251 },
		{ "mul.n wraps", { 0x03, 30, 20, 0xA5, 30, 16, 0x00 }, 30, 64 },
		{ "div.n rounds down", { 0x03, 30, 10, 0xA7, 30, 3, 0x00 }, 30, 3 },
		{ "div.n by zero keeps the value", { 0x03, 30, 10, 0xA7, 30, 0, 0x00 }, 30, 10 },
		{ "lindirectn", { 0x03, 10, 30, 0x0B, 10, 7, 0x00 }, 30, 7 },
		{ "rindirect", { 0x03, 10, 31, 0x03, 31, 9, 0x0A, 30, 10, 0x00 }, 30, 9 },
		{ "random of one value", { 0x82, 5, 5, 30, 0x00 }, 30, 5 },
		{ "assignv", { 0x03, 31, 77, 0x04, 30, 31, 0x00 }, 30, 77 },
		{ "addv wraps", { 0x03, 30, 200, 0x03, 31, 100, 0x06, 30, 31, 0x00 }, 30, 44 },
		{ "subv wraps", { 0x03, 30, 5, 0x03, 31, 10, 0x08, 30, 31, 0x00 }, 30, 251 },
		{ "mul.v wraps", { 0x03, 30, 20, 0x03, 31, 16, 0xA6, 30, 31, 0x00 }, 30, 64 },
		{ "div.v rounds down", { 0x03, 30, 200, 0x03, 31, 7, 0xA8, 30, 31, 0x00 }, 30, 28 },
		{ "div.v by zero keeps the value", { 0x03, 30, 10, 0xA8, 30, 31, 0x00 }, 30, 10 },
		{ "lindirectv", { 0x03, 10, 30, 0x03, 11, 99, 0x09, 10, 11, 0x00 }, 30, 99 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0(c.code));
		ASSERT_TRUE(r.vm);
		EXPECT_EQ(1, r.vm->executeLogic(0));
		EXPECT_EQ(c.expected, r.vm->getVar(c.var));
	}
}

TEST(AgiInterpreterTest, FlagCommandsSetClearAndToggle) {
	struct Case {
		const char *name;
		Bytes code;
		int expected;
	};
	// Variable 30 holds 100 for the commands that name the flag through it.
	const Case cases[] = {
		{ "set", { 0x0C, 100, 0x00 }, 1 },
		{ "reset", { 0x0C, 100, 0x0D, 100, 0x00 }, 0 },
		{ "toggle sets a clear flag", { 0x0E, 100, 0x00 }, 1 },
		{ "toggle twice leaves a clear flag clear", { 0x0E, 100, 0x0E, 100, 0x00 }, 0 },
		{ "toggle twice leaves a set flag set", { 0x0C, 100, 0x0E, 100, 0x0E, 100, 0x00 }, 1 },
		{ "set.v", { 0x03, 30, 100, 0x0F, 30, 0x00 }, 1 },
		{ "reset.v", { 0x03, 30, 100, 0x0C, 100, 0x10, 30, 0x00 }, 0 },
		{ "toggle.v", { 0x03, 30, 100, 0x11, 30, 0x00 }, 1 },
		{ "toggle.v twice", { 0x03, 30, 100, 0x11, 30, 0x11, 30, 0x00 }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0(c.code));
		ASSERT_TRUE(r.vm);
		EXPECT_EQ(1, r.vm->executeLogic(0));
		EXPECT_EQ(c.expected, r.vm->getFlag(100));
		// The neighbouring flags in the same byte are left alone.
		EXPECT_EQ(0, r.vm->getFlag(101));
		EXPECT_EQ(0, r.vm->getFlag(99));
	}
}

TEST(AgiInterpreterTest, RandomOverTheWholeByteReachesEveryValue) {
	LogicRig r(gameWithLogic0({ 0x82, 0, 255, 30, 0x00 }));
	ASSERT_TRUE(r.vm);
	std::vector<int> seen(256, 0);
	for (int i = 0; i < 20000; i++) {
		r.vm->executeLogic(0);
		seen[r.vm->getVar(30)]++;
	}
	for (int value = 0; value < 256; value++)
		EXPECT_LT(0, seen[value]) << "value " << value;
}

TEST(AgiInterpreterTest, ConditionListsFollowAndOrAndNot) {
	// Block sets flag 100; the condition decides whether it runs.
	const Bytes block = { 0x0C, 100 };
	struct Case {
		const char *name;
		Bytes setup;
		Bytes conditions;
		bool expected;
	};
	const Case cases[] = {
		{ "or group with flag 4", { 0x0C, 4 }, { 0xFC, 0x07, 4, 0xFD, 0x07, 2, 0x01, 30, 2, 0x01, 30, 1, 0xFC }, true },
		{ "or group, all false", { 0x0C, 2, 0x03, 30, 7 }, { 0xFC, 0x07, 4, 0xFD, 0x07, 2, 0x01, 30, 2, 0x01, 30, 1, 0xFC }, false },
		{ "not inside or inverts one test", { 0x03, 30, 3 }, { 0xFC, 0xFD, 0x07, 5, 0x01, 30, 2, 0xFC }, true },
		{ "two nots cancel", {}, { 0xFD, 0xFD, 0x07, 5 }, false },
		{ "and of two", { 0x03, 30, 3, 0x0C, 5 }, { 0x01, 30, 3, 0x07, 5 }, true },
		{ "and fails", { 0x03, 30, 3 }, { 0x01, 30, 3, 0x07, 5 }, false },
		{ "lessv and greatern", { 0x03, 30, 3, 0x03, 31, 9 }, { 0x04, 30, 31, 0x05, 31, 8 }, true },
		{ "has and obj.in.room", { 0x03, 30, 4 }, { 0x09, 1, 0x0A, 0, 30 }, true },
		{ "posn", {}, { 0x0B, 0, 0, 0, 10, 10 }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0(concat({ c.setup, ifBlock(c.conditions, block), { 0x00 } })));
		ASSERT_TRUE(r.vm);
		EXPECT_EQ(1, r.vm->executeLogic(0));
		EXPECT_EQ(c.expected, r.vm->getFlag(100) == 1);
	}
}

// A code that is no test ends the list where it stands, as true: the two
// bytes after it are the block's length, as after the closing 0xFF.
TEST(AgiInterpreterTest, ACodeThatIsNoTestEndsTheListWhereItStands) {
	struct Case {
		const char *name;
		Bytes code;
	};
	const Case cases[] = {
		{ "a zero byte", { 0xFF, 0x00, 0x02, 0x00, 0x0C, 100, 0x00 } },
		{ "a test code past the table", { 0xFF, 0x13, 0x02, 0x00, 0x0C, 100, 0x00 } },
		{ "a goto code", { 0xFF, 0xFE, 0x02, 0x00, 0x0C, 100, 0x00 } },
		{ "after a true test", { 0x0C, 5, 0xFF, 0x07, 5, 0x00, 0x02, 0x00, 0x0C, 100, 0x00 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0(c.code));
		ASSERT_TRUE(r.vm);
		EXPECT_EQ(1, r.vm->executeLogic(0));
		EXPECT_EQ(1, r.vm->getFlag(100));
	}
}

TEST(AgiInterpreterTest, ObjectKeyAndControllerTests) {
	struct Case {
		const char *name;
		std::function<void(Agi::AgiEngine *)> setup;
		Bytes conditions;
		bool expected;
	};
	// Object 0 stands at (20, 50) and is 10 pixels wide: its base line runs
	// from x 20 to 29, its centre is x 25.
	const Case cases[] = {
		{ "obj.in.box holds the whole base line", nullptr, { 0x10, 0, 20, 40, 29, 50 }, true },
		{ "obj.in.box fails one pixel short", nullptr, { 0x10, 0, 20, 40, 28, 50 }, false },
		{ "obj.in.box fails below the box", nullptr, { 0x10, 0, 20, 40, 29, 49 }, false },
		{ "center.posn inside", nullptr, { 0x11, 0, 25, 50, 25, 50 }, true },
		{ "center.posn left of the centre", nullptr, { 0x11, 0, 26, 0, 40, 100 }, false },
		{ "right.posn at the right end", nullptr, { 0x12, 0, 29, 50, 29, 50 }, true },
		{ "right.posn past the right end", nullptr, { 0x12, 0, 30, 0, 40, 100 }, false },
		{ "posn at the left end", nullptr, { 0x0B, 0, 20, 50, 20, 50 }, true },
		{ "posn right of the box", nullptr, { 0x0B, 0, 0, 0, 19, 100 }, false },
		{ "controller that occurred", [](Agi::AgiEngine *vm) { vm->_game.controllers[7].occurred = 1; }, { 0x0C, 7 }, true },
		{ "controller that did not", nullptr, { 0x0C, 7 }, false },
		{ "have.key with a letter", [](Agi::AgiEngine *vm) { vm->_game.keypress = 'a'; }, { 0x0D }, true },
		// Arrow keys have no character: their low byte is 0.
		{ "have.key with an arrow key", [](Agi::AgiEngine *vm) { vm->_game.keypress = 0x4800; }, { 0x0D }, false },
		{ "issetv", [](Agi::AgiEngine *vm) { vm->setVar(30, 77); vm->setFlag(77, 1); }, { 0x08, 30 }, true },
		{ "equalv", [](Agi::AgiEngine *vm) { vm->setVar(30, 200); vm->setVar(31, 200); }, { 0x02, 30, 31 }, true },
		// Values are compared as bytes: 200 is greater than 100.
		{ "greaterv unsigned", [](Agi::AgiEngine *vm) { vm->setVar(30, 200); vm->setVar(31, 100); }, { 0x06, 30, 31 }, true },
		{ "lessn unsigned", [](Agi::AgiEngine *vm) { vm->setVar(30, 200); }, { 0x03, 30, 100 }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0(concat({ ifBlock(c.conditions, { 0x0C, 100 }), { 0x00 } })));
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry &ego = r.vm->_game.viewTable[0];
		ego.xPos = 20;
		ego.yPos = 50;
		ego.xSize = 10;
		if (c.setup)
			c.setup(r.vm);
		EXPECT_EQ(1, r.vm->executeLogic(0));
		EXPECT_EQ(c.expected, r.vm->getFlag(100) == 1);
		EXPECT_EQ(0, r.vm->_game.keypress);
	}
}

// With no key pending, have.key runs one main cycle with the input line
// off; the key that cycle takes waits for the next have.key.
TEST(AgiInterpreterTest, HaveKeyWaitsOneCycleAndKeepsTheKeyItSaw) {
	LogicRig r(gameWithLogic0(concat({ ifBlock({ 0x0D }, { 0x01, 30 }), { 0x00 } })));
	ASSERT_TRUE(r.vm);
	r.vm->_game.inputMode = Agi::kInputNormal;
	r.vm->_game.keypress = 0;
	r.vm->queueKey('x');
	r.vm->executeLogic(0);
	EXPECT_EQ(0, r.vm->getVar(30));
	EXPECT_EQ('x', r.vm->_game.keypress);
	EXPECT_EQ(Agi::kInputNormal, r.vm->_game.inputMode);
	r.vm->executeLogic(0);
	EXPECT_EQ(1, r.vm->getVar(30));
	EXPECT_EQ(0, r.vm->_game.keypress);
}

TEST(AgiInterpreterTest, BusyLoopsOnTheSecondsKeepTheClockRunning) {
	struct Case {
		const char *name;
		Bytes code;
	};
	const Case cases[] = {
		// top: if (v11 < 1) goto top; return
		{ "seconds as the first argument", { 0xFF, 0x03, 11, 1, 0xFF, 0x03, 0x00, 0xFE, 0xF6, 0xFF, 0x00 } },
		// top: if (!(v30 < v11)) goto top; return
		{ "seconds as the second argument", { 0xFF, 0xFD, 0x04, 30, 11, 0xFF, 0x03, 0x00, 0xFE, 0xF5, 0xFF, 0x00 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0(c.code));
		ASSERT_TRUE(r.vm);
		r.vm->_game.clockEnabled = 1;
		// Without the clock polled inside the loop the logic would be
		// stopped as a runaway and not reach its return.
		EXPECT_EQ(1, r.vm->executeLogic(0));
		EXPECT_EQ(1, r.vm->getVar(Agi::vSeconds));
	}
}

TEST(AgiInterpreterTest, SaidMatchesTheParsedWords) {
	struct Case {
		const char *name;
		const char *line;
		std::vector<int> said;
		bool expected;
	};
	const Case cases[] = {
		{ "exact", "look tree", { 20, 30 }, true },
		{ "any word", "look tree", { 1, 30 }, true },
		{ "rest of line", "look tree", { 20, 9999 }, true },
		{ "rest of line alone", "get lamp", { 9999 }, true },
		{ "fewer said words", "look tree", { 20 }, false },
		{ "more said words", "look", { 20, 30 }, false },
		{ "more said words ending in 9999", "look", { 20, 9999 }, true },
		{ "any word needs a word", "look", { 20, 1, 9999 }, false },
		{ "ignored word", "look the tree", { 20, 30 }, true },
		{ "other word", "look lamp", { 20, 30 }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes said = { 0x0E, (byte)c.said.size() };
		for (int w : c.said) {
			said.push_back((byte)(w & 0xFF));
			said.push_back((byte)(w >> 8));
		}
		GameSpec game = gameWithLogic0(concat({ ifBlock(said, { 0x0C, 100 }), { 0x00 } }));
		game.words = { { "look", 20 }, { "tree", 30 }, { "the", 0 }, { "get", 40 }, { "lamp", 50 } };
		LogicRig r(game);
		ASSERT_TRUE(r.vm);
		r.vm->parseInputWords(c.line);
		EXPECT_EQ(1, r.vm->getFlag(Agi::fEnteredCli));
		EXPECT_EQ(1, r.vm->executeLogic(0));
		EXPECT_EQ(c.expected, r.vm->getFlag(100) == 1);
		EXPECT_EQ(c.expected, r.vm->getFlag(Agi::fSaidAcceptedInput) == 1);
	}
}

TEST(AgiInterpreterTest, CompareStringsIgnoresPunctuationAndCase) {
	LogicRig r(gameWithLogic0(concat({ ifBlock({ 0x0F, 1, 2 }, { 0x0C, 100 }), { 0x00 } })));
	ASSERT_TRUE(r.vm);
	strcpy(r.vm->_game.strings[1], "Hello, World!");
	strcpy(r.vm->_game.strings[2], "helloworld");
	r.vm->executeLogic(0);
	EXPECT_EQ(1, r.vm->getFlag(100));
}

TEST(AgiInterpreterTest, CallsRunOtherLogicsAndComeBack) {
	GameSpec game = gameWithLogic0({ 0x16, 5, 0x01, 31, 0x00 });  // call(5) increment(v31)
	// Logic 5 counts its runs in v30 and calls itself until v30 is 3.
	game.logics[5].code = concat({ { 0x01, 30 }, ifBlock({ 0x03, 30, 3 }, { 0x16, 5 }), { 0x00 } });
	LogicRig r(game);
	ASSERT_TRUE(r.vm);
	EXPECT_EQ(1, r.vm->executeLogic(0));
	EXPECT_EQ(3, r.vm->getVar(30));
	EXPECT_EQ(1, r.vm->getVar(31));
	EXPECT_EQ(0, r.vm->_game.lognum);
}

TEST(AgiInterpreterTest, RunawayLogicsAreStopped) {
	struct Case {
		const char *name;
		Bytes logic0;
		Bytes logic5;
	};
	const Case cases[] = {
		// A logic that calls itself without end.
		{ "endless calls", { 0x16, 5, 0x0C, 100, 0x00 }, { 0x16, 5, 0x00 } },
		// A goto onto itself, with no test of the clock inside.
		{ "endless loop", { 0x0C, 100, 0xFE, 0xFD, 0xFF, 0x00 }, { 0x00 } },
		// A command code past the table.
		{ "unknown command", { 0x0C, 100, 0xC8, 0x0C, 101, 0x00 }, { 0x00 } },
		// A condition list that runs off the end of the code.
		{ "open condition", { 0x0C, 100, 0xFF, 0x07 }, { 0x00 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameSpec game = gameWithLogic0(c.logic0);
		game.logics[5].code = c.logic5;
		LogicRig r(game);
		ASSERT_TRUE(r.vm);
		r.vm->executeLogic(0);
		EXPECT_EQ(1, r.vm->getFlag(100));
		EXPECT_EQ(0, r.vm->getFlag(101));
	}
}

// The console's stepping mode traces each test list's outcome after it.
TEST(AgiInterpreterTest, SteppingTracesEveryConditionsResult) {
	GameSpec game = gameWithLogic0({ 0x00 });
	// set(100); if (isset(100)) set(102); if (isset(101)) set(103); return
	game.logics[5].code = concat({ { 0x0C, 100 }, ifBlock({ 0x07, 100 }, { 0x0C, 102 }), ifBlock({ 0x07, 101 }, { 0x0C, 103 }),
	                               { 0x00 } });
	LogicRig r(game);
	ASSERT_TRUE(r.vm);
	ASSERT_EQ(Agi::errOK, r.vm->loadGameResource(Agi::kResourceLogic, 5));
	r.vm->_debug.enabled = 1;
	r.vm->_debug.steps = 100;
	testing::internal::CaptureStdout();
	r.vm->executeLogic(5);
	const std::string trace = testing::internal::GetCapturedStdout();
	const size_t isTrue = trace.find("         =true\n"), isFalse = trace.find("         =false\n");
	ASSERT_NE(std::string::npos, isTrue) << trace;
	ASSERT_NE(std::string::npos, isFalse) << trace;
	EXPECT_LT(isTrue, isFalse) << trace;
	EXPECT_EQ(1, r.vm->getFlag(102));
	EXPECT_EQ(0, r.vm->getFlag(103));
}

// Stepping holds logic 0 as well while no step is left; only its trace
// and its count of steps wait for the console to ask for logic 0.
TEST(AgiInterpreterTest, SteppingHoldsLogicZeroButTracesItOnlyWhenAsked) {
	struct Case {
		const char *name;
		int steps;
		int traceLogic0;
		bool held;
		int stepsLeft;
		bool traced;
	};
	const Case cases[] = {
		{ "no step left holds logic 0", 0, 0, true, 0, false },
		{ "steps run logic 0 without counting it", 3, 0, false, 3, false },
		{ "logic 0 counted and traced when asked", 3, 1, false, 1, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogicRig r(gameWithLogic0({ 0x0C, 100, 0x00 }));  // set(100); return
		ASSERT_TRUE(r.vm);
		r.vm->_debug.enabled = 1;
		r.vm->_debug.steps = c.steps;
		r.vm->_debug.logic0 = c.traceLogic0;
		// A held logic waits in main cycles, which take the platform's quit
		// from the queue; a logic that is not held leaves it there.
		r.rig.system().pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		testing::internal::CaptureStdout();
		r.vm->executeLogic(0);
		const std::string trace = testing::internal::GetCapturedStdout();
		EXPECT_EQ(c.held, r.vm->_game.quitProgNow != 0);
		EXPECT_EQ(c.stepsLeft, r.vm->_debug.steps);
		EXPECT_EQ(c.traced, trace.find("000:0002 set 100") != std::string::npos) << trace;
		// The system outlives the test: its queue must not keep the quit.
		r.vm->handleEvents();
	}
}

TEST(AgiInterpreterTest, ScanStartMovesTheNextRunsStart) {
	// v30 += 1; set.scan.start; v31 += 1; return
	LogicRig r(gameWithLogic0({ 0x01, 30, 0x91, 0x01, 31, 0x00 }));
	ASSERT_TRUE(r.vm);
	r.vm->executeLogic(0);
	r.vm->executeLogic(0);
	EXPECT_EQ(1, r.vm->getVar(30));
	EXPECT_EQ(2, r.vm->getVar(31));
}

TEST(AgiInterpreterTest, ResetScanStartRestoresTheNormalStart) {
	// v30 += 1; set.scan.start; v31 += 1; if (v31 == 2) reset.scan.start; return
	LogicRig r(gameWithLogic0(concat({ { 0x01, 30, 0x91, 0x01, 31 }, ifBlock({ 0x01, 31, 2 }, { 0x92 }), { 0x00 } })));
	ASSERT_TRUE(r.vm);
	struct Step {
		int v30, v31;
	};
	// The second run starts after set.scan.start and resets it; the third
	// runs from the top again.
	const Step steps[] = { { 1, 1 }, { 1, 2 }, { 2, 3 }, { 2, 4 } };
	for (const Step &s : steps) {
		r.vm->executeLogic(0);
		EXPECT_EQ(s.v30, r.vm->getVar(30));
		EXPECT_EQ(s.v31, r.vm->getVar(31));
	}
}

TEST(AgiInterpreterTest, CallThroughAVariableComesBackAfterTheCall) {
	// v32 = 6; call.v(v32); v31 = 1; logic 6 sets v30 and returns early.
	GameSpec game = gameWithLogic0({ 0x03, 32, 6, 0x17, 32, 0x03, 31, 1, 0x00 });
	game.logics[6].code = { 0x03, 30, 8, 0x00, 0x03, 30, 9, 0x00 };
	LogicRig r(game);
	ASSERT_TRUE(r.vm);
	EXPECT_EQ(1, r.vm->executeLogic(0));
	EXPECT_EQ(8, r.vm->getVar(30));
	EXPECT_EQ(1, r.vm->getVar(31));
	EXPECT_EQ(0, r.vm->_game.lognum);
	EXPECT_EQ(&r.vm->_game.logics[0], r.vm->_curLogic);
}

TEST(AgiInterpreterTest, ANewRoomInACalledLogicStopsTheCaller) {
	GameSpec game = gameWithLogic0({ 0x16, 5, 0x0C, 100, 0x00 });
	game.logics[5].code = { 0x12, 3, 0x0C, 101, 0x00 };  // new.room(3) set(101)
	game.logics[3].code = { 0x00 };
	LogicRig r(game);
	ASSERT_TRUE(r.vm);
	EXPECT_EQ(0, r.vm->executeLogic(0));
	EXPECT_EQ(3, r.vm->getVar(Agi::vCurRoom));
	EXPECT_EQ(0, r.vm->getFlag(100));
	EXPECT_EQ(0, r.vm->getFlag(101));
	EXPECT_EQ(1, r.vm->getFlag(Agi::fNewRoomExec));
}

} // namespace
