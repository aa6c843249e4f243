// The script machine running Elvira 1 code over a small item tree: lines,
// conditions and negation, command matching, arithmetic at 16 bits, the
// item opcodes, class loops, time events, and the faults that end the game.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/sound_writer.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/mixer_probe.h"
#include "sound/mixer.h"
#include "engines/agos/sound.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

// Elvira 1 opcode numbers the tests write.
enum {
	opAt = 0, opPresent = 2, opNotWorn = 5, opCarried = 6, opZero = 12, opNotZero = 13, opEq = 14,
	opIsIn = 22, opCanPut = 37, opDestroy = 48, opPlace = 51, opCopyOf = 54, opCopyFo = 55,
	opWeigh = 59, opLet = 64, opAdd = 65, opSub = 66, opMul = 69, opDiv = 70, opMod = 73,
	opRandom = 75, opInc = 85, opDec = 86, opSetState = 87, opDone = 98, opProcess = 105,
	opDoClass = 106, opWhen = 119, opRescan = 164, opGetParent = 206, opSetClass = 249,
	opCopySf = 275, opClearTimers = 281, opEnd = 97, opLook = 96
};

// The tree: room 2 holds the lamp 3 (weight 4, worn flag clear) and the box 4
// (a container of 10 that counts its contents, weight 2); 5 and 6 are loose.
Database treeDatabase() {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "room", "lamp", "box" };
	db.item(2).child = 3;
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	db.item(3).parent = 2;
	db.item(3).next = 4;
	db.item(3).classBits = 0x2;
	db.item(3).properties = { db.objectE1(1, 0, 4, 0) };
	db.item(4).parent = 2;
	db.item(4).classBits = 0x2;
	db.item(4).properties = { db.objectE1(2, 1, 2, 0), db.container(10, 1), db.chain(6) };
	db.item(5).properties = { db.objectE1(1, 0, 20, 0) };
	db.item(6);
	return db;
}

class AgosScriptTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	// Loads the database with subroutine 101 of these lines and runs it.
	AGOS::AGOSEngine *run(std::vector<Line> lines, Database db = treeDatabase(),
		std::vector<SubroutineRecord> more = {}) {
		db.subroutines = { { 101, lines } };
		db.subroutines.insert(db.subroutines.end(), more.begin(), more.end());
		_engine = makeEngine(&_system, elvira1Row());
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		_result = _engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	static Script code() { return Script(AGOS::kGameTypeElvira1); }
	static Line let(unsigned var, unsigned value) { return Line(code().op(opLet).word(var).word(value).end()); }

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
	int _result = 0;
};

TEST_F(AgosScriptTest, AFailedConditionEndsItsLineAndNegationTurnsItRound) {
	AGOS::AGOSEngine *e = run({
		Line(code().op(opZero).word(1).op(opLet).word(2).word(1).end()),
		Line(code().op(opNotZero).word(1).op(opLet).word(3).word(1).end()),
		Line(code().negate().op(opNotZero).word(1).op(opLet).word(4).word(1).end()),
		Line(code().negate().op(opZero).word(1).op(opLet).word(5).word(1).end()),
		Line(code().op(opDone).end()),
		let(6, 1),
	});
	EXPECT_EQ(1, e->readVariable(2));
	EXPECT_EQ(0, e->readVariable(3));
	EXPECT_EQ(1, e->readVariable(4));
	EXPECT_EQ(0, e->readVariable(5));
	// o_done gives the line a result, which ends the subroutine with it.
	EXPECT_EQ(0, e->readVariable(6));
	EXPECT_EQ(1, _result);
}

TEST_F(AgosScriptTest, ArithmeticKeepsSixteenBitsAndDividesUnsigned) {
	struct Case {
		const char *name;
		unsigned start;
		unsigned op, operand;
		int expected;
	} cases[] = {
		{ "add wraps", 65535, opAdd, 2, 1 },
		{ "sub below zero", 1, opSub, 3, -2 },
		{ "mul keeps the low word", 300, opMul, 300, (int16_t)(90000 & 0xFFFF) },
		{ "div of a negative value", 65526, opDiv, 3, (int16_t)((0xFFFFFFF6u / 3) & 0xFFFF) },
		{ "mod", 17, opMod, 5, 2 },
		{ "random of 1", 9, opRandom, 1, 0 },
		{ "value through variable 7", 0, opLet, 30007, 99 },
		{ "word past the variables", 0, opLet, 30512, 30512 },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = run({ let(7, 99), let(1, c.start), Line(code().op(c.op).word(1).word(c.operand).end()) });
		EXPECT_EQ(c.expected, e->readVariable(1)) << c.name;
	}
}

TEST_F(AgosScriptTest, StatesAreClampedAndFollowedByTheirChain) {
	AGOS::AGOSEngine *e = run({
		let(1, 65531),
		Line(code().op(opSetState).item(3).word(30001).end()),
		Line(code().op(opSetState).item(5).word(40000).end()),
		// Words from 30000 name variables: 30003 is variable 3, which holds 30000.
		let(3, 29999),
		Line(code().op(opAdd).word(3).word(1).op(opSetState).item(4).word(30003).op(opInc).item(4).op(opInc).item(4).end()),
		Line(code().op(opSetState).item(6).word(0).op(opDec).item(6).op(opDec).item(6).end()),
		Line(code().op(opCopySf).item(4).word(2).end()),
	});
	EXPECT_EQ(0, e->derefItem(3)->state);  // -5 from variable 1
	EXPECT_EQ(30000, e->derefItem(5)->state);
	EXPECT_EQ(30001, e->derefItem(4)->state);
	EXPECT_EQ(30001, e->readVariable(2));
	// Item 6 follows the box's chain, then goes down on its own.
	EXPECT_EQ(-1, e->derefItem(6)->state);
}

TEST_F(AgosScriptTest, ItemOpcodesMoveAndInspectTheTree) {
	AGOS::AGOSEngine *e = run({
		Line(code().op(opPlace).itemValue(5).item(2).end()),        // the player into the room
		Line(code().op(opPresent).item(3).op(opLet).word(10).word(1).end()),
		Line(code().op(opPlace).item(3).itemValue(5).end()),        // the lamp to me
		Line(code().op(opCarried).item(3).op(opNotWorn).item(3).op(opLet).word(11).word(1).end()),
		Line(code().op(opIsIn).item(2).item(4).op(opLet).word(12).word(1).end()),
		Line(code().op(opLet).word(13).word(7).op(opCopyFo).word(13).item(4).word(2).op(opCopyOf).item(4).word(2).word(14).end()),
		Line(code().op(opGetParent).item(4).word(1).op(opAt).itemValue(1).op(opLet).word(15).word(1).end()),
		Line(code().op(opDestroy).item(3).op(opCarried).item(3).op(opLet).word(16).word(1).end()),
		Line(code().op(opWeigh).item(2).word(17).end()),
	});
	EXPECT_EQ(2, e->derefItem(1)->parent);
	EXPECT_EQ(1, e->readVariable(10));
	EXPECT_EQ(1, e->readVariable(11));
	EXPECT_EQ(1, e->readVariable(12));
	EXPECT_EQ(7, e->readVariable(14));
	EXPECT_EQ(7, e->readUserFlag(e->derefItem(4), 2));
	EXPECT_EQ(1, e->readVariable(15));  // the box's parent is where the player is
	EXPECT_EQ(0, e->readVariable(16));
	EXPECT_EQ(0, e->derefItem(3)->parent);
	// Room 2 now holds the player (no weight of its own) and the box.
	EXPECT_EQ(2, e->readVariable(17));
}

TEST_F(AgosScriptTest, ContainersRefuseWhatIsTooBigOrTooHeavy) {
	// The box holds 10 and counts what it holds; the lamp (4) fits, then the
	// heavy item (20) no longer does. The player carries 6000 * 10.
	AGOS::AGOSEngine *e = run({
		Line(code().op(opCanPut).item(3).item(4).op(opLet).word(1).word(1).end()),
		Line(code().op(opPlace).item(3).item(4).end()),
		Line(code().op(opCanPut).item(5).item(4).op(opLet).word(2).word(1).end()),
		Line(code().op(opCanPut).item(5).itemValue(5).op(opLet).word(3).word(1).end()),
	});
	EXPECT_EQ(1, e->readVariable(1));
	EXPECT_EQ(0, e->readVariable(2));
	EXPECT_EQ(1, e->readVariable(3));
	EXPECT_EQ(0, e->checkPlacement(e->derefItem(5), e->derefItem(2)));
	// The item stays where it was whatever the answer.
	EXPECT_EQ(0, e->derefItem(5)->parent);
	EXPECT_EQ(4, e->derefItem(3)->parent);
}

TEST_F(AgosScriptTest, AClassLoopRunsTheRestOfTheSubroutineForEachChild) {
	// Both children of room 2 are of class 1; the player (class 0) is not.
	AGOS::AGOSEngine *e = run(
		{
			Line(code().op(opPlace).itemValue(5).item(2).op(opProcess).word(102).end()),
			Line(code().op(opDoClass).item(2).word(1).word(2).end()),
			Line(code().op(opAdd).word(2).word(1).op(opGetParent).itemValue(3).word(1).end()),
		},
		treeDatabase(),
		{ { 102, { Line(code().op(opDoClass).item(2).word(-1).word(1).end()), Line(code().op(opAdd).word(1).word(1).end()) } } });
	// The called loop over every child (class -1) ran three times and left
	// its caller's loop to run on its own.
	EXPECT_EQ(3, e->readVariable(1));
	EXPECT_EQ(2, e->readVariable(2));
	EXPECT_EQ(e->derefItem(2), e->commandItem(1));
}

TEST_F(AgosScriptTest, CommandLinesMatchTheVerbAndNouns) {
	struct Case {
		int16_t verb, noun1, noun2;
		bool runs;
	} cases[] = {
		{ 5, -1, -1, true }, { 6, -1, -1, false }, { 5, 7, -1, true }, { 5, 8, -1, false },
		{ -1, -1, -2, true }, { -1, -2, -1, false },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = run({}, treeDatabase(),
			{ { 0, { Line(code().op(opLet).word(1).word(1).end(), c.verb, c.noun1, c.noun2) } } });
		EXPECT_EQ(-1, _result);  // a subroutine without lines
		e->setCommand(5, 7, -1);
		e->runSubroutine(e->getSubroutineByID(0));
		EXPECT_EQ(c.runs ? 1 : 0, e->readVariable(1)) << c.verb << " " << c.noun1 << " " << c.noun2;
	}
}

TEST_F(AgosScriptTest, ScriptDumpingListsEachSubroutineWhenItRuns) {
	// Debug level 4 turns on the subroutine listings.
	const int savedLevel = gDebugLevel;
	gDebugLevel = 4;
	_engine = makeEngine(&_system, elvira1Row());
	gDebugLevel = savedLevel;
	ASSERT_NE(nullptr, _engine);
	Database db = treeDatabase();
	db.subroutines = { { 101, { let(1, 1) } }, { 102, { let(2, 1) } } };
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	testing::internal::CaptureStdout();
	const bool read = _engine->readGameDatabase(in);
	testing::internal::GetCapturedStdout();
	ASSERT_TRUE(read) << _engine->dataFault().c_str();

	testing::internal::CaptureStdout();
	_engine->runSubroutine(_engine->getSubroutineByID(102));
	_engine->runSubroutine(_engine->getSubroutineByID(102));
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(1, _engine->readVariable(2));
	const std::string head = "\n******************************************\n;Subroutine, ID=102:\nSUB_102:\n";
	size_t listings = 0;
	for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1))
		listings++;
	EXPECT_EQ(2u, listings) << out;
	EXPECT_EQ(std::string::npos, out.find("ID=101")) << out;
}

// The bit flags lie in three arrays, one after the other, each with its
// own name.
struct BitFlagArrayNames : AGOS::AGOSEngine {
	template <class T>
	static constexpr bool named(decltype(&T::_bitFlags1) *, decltype(&T::_bitFlags2) *, decltype(&T::_bitFlags3) *) {
		return true;
	}
	template <class T>
	static constexpr bool named(...) {
		return false;
	}
};

TEST(AgosBitFlagNamesTest, TheThreeFlagArraysAreNamedByTheirNumber) {
	EXPECT_TRUE(BitFlagArrayNames::named<BitFlagArrayNames>(nullptr, nullptr, nullptr));
}

TEST_F(AgosScriptTest, TimeEventsRunTheirSubroutineWhenDue) {
	AGOS::AGOSEngine *e = run({ Line(code().op(opWhen).word(2).word(102).op(opWhen).word(2).word(103).end()) },
		treeDatabase(),
		{ { 102, { Line(code().op(opAdd).word(1).word(1).op(opLet).word(2).word(1).end()) } },
			{ 103, { Line(code().op(opMul).word(1).word(10).end()) } } });
	EXPECT_FALSE(e->checkTimeEvents());
	_system.advanceMillis(2000);
	EXPECT_TRUE(e->checkTimeEvents());
	// Equal due times run newest first: 0 * 10, then + 1.
	EXPECT_EQ(1, e->readVariable(1));
	EXPECT_EQ(nullptr, e->timeEventList());
}

// A cut-scene skipped ends its script; clearing the timers takes that end
// back, so the subroutine run next goes on.
TEST_F(AgosScriptTest, ClearingTheTimersTakesASkipsEndBack) {
	AGOS::AGOSEngine *e = run({ let(2, 2) }, treeDatabase(), { { 102, { let(1, 1) } } });
	e->abortCutscene();
	e->runSubroutine(e->getSubroutineByID(102));
	EXPECT_EQ(0, e->readVariable(1)) << "the skip ends the script";
	e->killAllTimeEvents();
	e->runSubroutine(e->getSubroutineByID(102));
	EXPECT_EQ(1, e->readVariable(1));
}

TEST_F(AgosScriptTest, ATimeEventThatClearsTheTimersIsNotDeletedTwice) {
	AGOS::AGOSEngine *e = run({ Line(code().op(opWhen).word(0).word(102).end()) }, treeDatabase(),
		{ { 102, { Line(code().op(opClearTimers).op(opLet).word(1).word(1).end()) } } });
	EXPECT_TRUE(e->checkTimeEvents());
	EXPECT_EQ(1, e->readVariable(1));
	EXPECT_EQ(nullptr, e->timeEventList());
}

// An event whose subroutine adds itself again at once is due again at
// once: a check runs a bounded number of them, the next check more.
TEST_F(AgosScriptTest, ATimeEventThatAddsItselfAgainAtOnceEndsTheCheck) {
	AGOS::AGOSEngine *e = run({ Line(code().op(opWhen).word(0).word(102).end()) }, treeDatabase(),
		{ { 102, { Line(code().op(opAdd).word(1).word(1).op(opWhen).word(0).word(102).end()) } } });
	EXPECT_TRUE(e->checkTimeEvents());
	EXPECT_EQ(AGOS::AGOSEngine::kMaxTimeEventsPerCheck, e->readVariable(1));
	ASSERT_NE(nullptr, e->timeEventList());
	EXPECT_EQ(nullptr, e->timeEventList()->next) << "each run deletes the event it ran";
	EXPECT_TRUE(e->checkTimeEvents());
	EXPECT_EQ(2 * AGOS::AGOSEngine::kMaxTimeEventsPerCheck, e->readVariable(1));
}

TEST_F(AgosScriptTest, ThePlayerGoesThroughRoomsAndOpenDoors) {
	// Room 2: east (1) to room 5, south (2) to the door 6 (in room 7), down
	// (5) to the door 8 (state 1, closed; in room 7); west nothing.
	Database db = treeDatabase();
	db.strings.push_back("The gate");
	db.item(2).properties = { db.roomE1(0, 0, 0), db.genExitE1({ 0, 5, 6, 0, 0, 8 }) };
	db.item(5).properties = { db.roomE1(0, 0, 0), db.genExitE1({ 0, 0, 0, 2 }) };
	db.item(7).properties = { db.roomE1(0, 0, 0) };
	db.place(6, 7);
	db.place(8, 7);
	db.item(8).state = 1;
	db.item(8).nameText = 3;
	db.item(6).properties = { db.chain(7) };
	enum { opMoveDirn = 76, opWhereTo = 180, opDoorExit = 181 };
	AGOS::AGOSEngine *e = run({
		Line(code().op(opPlace).itemValue(5).item(2).op(opLet).word(1).word(1).op(opMoveDirn).word(1).end()),
		Line(code().op(opWhereTo).item(5).word(3).word(1).op(opDoorExit).item(2).item(6).word(3).end()),
		Line(code().op(opDoorExit).item(2).item(3).word(4).end()),
	}, db);
	EXPECT_EQ(5, e->derefItem(1)->parent);
	EXPECT_EQ(e->derefItem(2), e->commandItem(1));
	EXPECT_EQ(2, e->readVariable(3));
	EXPECT_EQ(255, e->readVariable(4));
	struct Case {
		int direction;
		uint16 room;
	} cases[] = { { 2, 7 }, { 5, 2 }, { 3, 2 } };
	for (const Case &c : cases) {
		e->setItemParent(e->derefItem(1), e->derefItem(2));
		e->moveDirection(e->derefItem(1), c.direction);
		EXPECT_EQ(c.room, e->derefItem(1)->parent) << c.direction;
	}
}

TEST_F(AgosScriptTest, AKeyOrClickDuringASyncWaitEndsItAsEachGameSays) {
	enum { ends = true, timesOut = false };
	const Common::Event escape = TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27);
	const Common::Event click = TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10);
	const struct Case {
		const char *name;
		int gameId;
		uint16_t sync;
		std::vector<unsigned> flags;
		Common::Event event;
		bool ends, tidied;
	} cases[] = {
		// Simon 1 and later: Escape ends a cut-scene that may be skipped (flag
		// 9), after its tidying script 170.
		{ "Simon 1, skippable", AGOS::kGameIdSimon1Dos, 5, { 9 }, escape, ends, true },
		{ "Simon 1, not skippable", AGOS::kGameIdSimon1Dos, 5, {}, escape, timesOut, false },
		{ "Simon 2, skippable", AGOS::kGameIdSimon2, 5, { 9 }, escape, ends, true },
		// Elvira 2 and Waxworks take a skip only during their wait for 51.
		{ "Waxworks", AGOS::kGameIdWaxworks, 5, { 9 }, escape, timesOut, false },
		// A click cuts a line of speech short (flag 28: no talk animation to
		// stop), unless the talk flag 14 is up.
		{ "click on speech", AGOS::kGameIdSimon1Dos, 200, { 28 }, click, ends, false },
		{ "click on talking speech", AGOS::kGameIdSimon1Dos, 200, { 14, 28 }, click, timesOut, false },
		{ "click on another wait", AGOS::kGameIdSimon1Dos, 5, { 28 }, click, timesOut, false },
	};
	for (const Case &c : cases) {
		const int type = releaseRow(c.gameId)->gameType;
		Database db(type);
		db.subroutines = { { 170, { Line(Script(type).end()) } } };
		_engine = makeEngine(&_system, releaseRow(c.gameId));
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(_engine->readGameDatabase(in)) << c.name;
		for (unsigned flag : c.flags)
			_engine->changeBitFlag(flag, 1);
		_system.pushEvent(c.event);
		const uint32 start = _system.getMillis();
		_engine->waitForSync(c.sync);
		// A wait that times out lasts 500 or 1000 ticks.
		EXPECT_EQ(c.ends, _system.getMillis() - start < 5000) << c.name;
		EXPECT_EQ(c.tidied, _engine->lastSubroutineId() == 170) << c.name;
	}

	// Elvira 1 takes the skip in variable 105 while it is 0.
	AGOS::AGOSEngine *e = run({});
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	const uint32 start = _system.getMillis();
	e->waitForSync(5);
	EXPECT_LT(_system.getMillis() - start, 5000u);
	EXPECT_EQ(255, e->readVariable(105));
}

// A wait for nothing ends at once; Simon 1 with speech also lets a wait for
// the value the animations have just signalled go by, except speech's 200.
TEST_F(AgosScriptTest, ASyncAlreadySignalledEndsTheWaitOnlyInTheSpeechRelease) {
	enum { opSync = 120, opWaitSync = 119 };
	const struct Case {
		const char *name;
		int gameId;
		unsigned signalled, awaited;
		bool atOnce;
	} cases[] = {
		{ "nothing awaited", AGOS::kGameIdSimon1Dos, 0, 0, true },
		{ "speech release, signalled", AGOS::kGameIdSimon1Talkie, 5, 5, true },
		{ "speech release, another value", AGOS::kGameIdSimon1Talkie, 6, 5, false },
		{ "speech release, speech's sync", AGOS::kGameIdSimon1Talkie, 200, 200, false },
		{ "floppy release", AGOS::kGameIdSimon1Dos, 5, 5, false },
	};
	for (const Case &c : cases) {
		const int type = releaseRow(c.gameId)->gameType;
		Database db(type);
		Script s(type);
		if (c.signalled)
			s.op(opSync).word(c.signalled);
		s.op(opWaitSync).word(c.awaited).end();
		db.subroutines = { { 101, { Line(s) } } };
		_engine = makeEngine(&_system, releaseRow(c.gameId));
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(_engine->readGameDatabase(in)) << c.name;
		const uint32 start = _system.getMillis();
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		// A wait that times out lasts 500 ticks.
		EXPECT_EQ(c.atOnce, _system.getMillis() - start < 1000) << c.name;
	}
}

// Gives the item a player record at the level.
void givePlayerRecord(AGOS::AGOSEngine *e, unsigned item, int level) {
	AGOS::PlayerProperty *p = new AGOS::PlayerProperty();
	p->value2 = (int16_t)level;
	ASSERT_NE(nullptr, e->addProperty(e->derefItem(item), AGOS::kPlayerType, p, 24));
}

TEST_F(AgosScriptTest, LookingRoundADeadlyRoomEndsTheGameOfALowLevelPlayer) {
	const struct {
		const char *name;
		unsigned roomFlags;
		unsigned level;
		bool ends;
	} cases[] = {
		{ "deadly room, level 1", 4, 1, true },
		{ "deadly room, level 10000", 4, 10000, false },
		{ "other room flags", 3, 1, false },
	};
	for (const auto &c : cases) {
		Database db = treeDatabase();
		db.item(2).properties = { db.roomE1(0, 0, c.roomFlags) };
		AGOS::AGOSEngine *e = run({ Line(code().op(opPlace).itemValue(5).item(2).end()) }, db);
		givePlayerRecord(e, 2, (int)c.level);
		e->oe1_look();
		EXPECT_EQ(c.ends, e->quitRequested()) << c.name;
	}
}

// The level that a deadly room weighs is the one in the holder's own player
// record; a holder without one shows nothing and ends nothing.
TEST_F(AgosScriptTest, LookingRoundReadsTheLevelFromTheHoldersPlayerRecord) {
	const struct {
		const char *name;
		bool holderRecord;
		int holderLevel, playerLevel;
		bool ends;
	} cases[] = {
		{ "holder at level 1, player at 10000", true, 1, 10000, true },
		{ "holder at level 10000, player at 1", true, 10000, 1, false },
		{ "no record on the holder", false, 0, 1, false },
	};
	for (const auto &c : cases) {
		Database db = treeDatabase();
		db.item(2).properties = { db.roomE1(0, 0, 4) };
		AGOS::AGOSEngine *e = run({ Line(code().op(opPlace).itemValue(5).item(2).end()) }, db);
		static_cast<AGOS::PlayerProperty *>(e->findProperty(e->playerItem(), AGOS::kPlayerType))->value2 = (int16_t)c.playerLevel;
		if (c.holderRecord)
			givePlayerRecord(e, 2, c.holderLevel);
		e->oe1_look();
		EXPECT_EQ(c.ends, e->quitRequested()) << c.name;
	}
}

// What looking round shows, compared with the same text printed at once:
// the holder's name (a room or a player reads "Carried by", a plain
// container "In the"), the room's description, then the visible items with
// commas and a last "and". Hidden items and the player are left out; a
// holder of hidden items only gets no list line at all.
TEST_F(AgosScriptTest, LookingRoundNamesTheVisibleItemsWithCommasAndAnd) {
	enum { opMsg = 92, opDefWindow = 229, opWindow = 230, sRoom = 0, sDark, sLamp, sBox, sKey, sGhost, sChest };
	struct Thing {
		unsigned name;
		bool hidden;
	};
	const Thing lamp = { sLamp, false }, box = { sBox, false }, key = { sKey, false }, ghost = { sGhost, true };
	struct Case {
		const char *what;
		bool room;
		std::vector<Thing> things;  // in chain order
		const char *told;
	} cases[] = {
		{ "two", true, { lamp, box }, "Carried by room\nA dark room.\nYou can see lamp and box.\n" },
		{ "three", true, { lamp, box, key }, "Carried by room\nA dark room.\nYou can see lamp, box and key.\n" },
		{ "a hidden one between", true, { lamp, ghost, box }, "Carried by room\nA dark room.\nYou can see lamp and box.\n" },
		{ "a hidden one last", true, { lamp, box, ghost }, "Carried by room\nA dark room.\nYou can see lamp and box.\n" },
		{ "hidden ones only", true, { ghost }, "Carried by room\nA dark room.\n" },
		{ "in a chest", false, { key }, "In the chest\n\nYou can see key.\n" },
	};
	auto game = [this](const Case &c) {
		Database db(AGOS::kGameTypeElvira1);
		db.strings = { "room", "A dark room.", "lamp", "box", "key", "ghost", "chest" };
		db.item(2).nameText = c.room ? sRoom : sChest;
		db.item(2).properties = { c.room ? db.roomE1(0, sDark, 0) : db.objectE1(sChest, 0, 1, 0) };
		for (size_t i = c.things.size(); i-- > 0;) {
			const unsigned n = 3 + (unsigned)i;
			db.item(n).nameText = (uint16_t)c.things[i].name;
			db.item(n).properties = { db.objectE1(c.things[i].name, 0, 1, c.things[i].hidden ? 1 : 0) };
			db.place(n, 2);
		}
		// The first message goes to window 2; the look prints into window 1.
		Script open = code();
		open.op(opDefWindow).word(2).word(20).word(100).word(10).word(2).word(0).word(1500);
		open.op(opWindow).word(2).op(opMsg).text(sRoom);
		open.op(opDefWindow).word(1).word(1).word(16).word(30).word(10).word(0).word(1500);
		open.op(opWindow).word(1).op(opPlace).itemValue(5).item(2).end();
		AGOS::AGOSEngine *e = run({ Line(open) }, db);
		givePlayerRecord(e, 2, 10000);
		return e;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		AGOS::AGOSEngine *e = game(c);
		e->printMessageFormat("%s", c.told);
		const std::vector<byte> expected(e->frontBuffer(), e->frontBuffer() + 320 * 200);
		e = game(c);
		ASSERT_EQ(2u, e->playerItem()->parent);
		e->oe1_look();
		EXPECT_EQ(0, memcmp(expected.data(), e->frontBuffer(), expected.size())) << "the window's text";
	}
}

// The direction of the room's exit through a door: the first exit that
// leads to the door's chained item or to the door itself, 255 for none.
TEST_F(AgosScriptTest, TheDoorsExitIsTheFirstLeadingToItsChainOrItself) {
	enum { opDoorExit = 181 };
	struct Case {
		const char *what;
		unsigned door;
		unsigned expected;
	} cases[] = {
		{ "the door itself", 4, 1 },
		{ "the chained room", 7, 0 },
		{ "the chain found before the door", 6, 1 },
		{ "a chain leading elsewhere", 8, 255 },
		{ "no chain and no exit", 5, 255 },
	};
	for (const Case &c : cases) {
		Database db(AGOS::kGameTypeElvira1);
		db.strings = { "" };
		// Room 2: north room 3, east door 4, west door 6.
		db.item(2).properties = { db.roomE1(0, 0, 0), db.genExitE1({ 3, 4, 0, 6, 0, 0 }) };
		db.item(3).properties = { db.roomE1(0, 0, 0) };
		db.item(4).properties = { db.objectE1(0, 0, 0, 0) };
		db.item(5).properties = { db.objectE1(0, 0, 0, 0) };
		db.item(6).properties = { db.objectE1(0, 0, 0, 0), db.chain(4) };
		db.item(7).properties = { db.objectE1(0, 0, 0, 0), db.chain(3) };
		db.item(8).properties = { db.objectE1(0, 0, 0, 0), db.chain(9) };
		db.item(9).properties = { db.roomE1(0, 0, 0) };
		AGOS::AGOSEngine *e = run({ let(30, 77), Line(code().op(opDoorExit).item(2).item(c.door).word(30).end()) }, db);
		EXPECT_EQ(c.expected, (unsigned)e->readVariable(30)) << c.what;
	}
}

// Elvira 1's own conditions: a lamp not carried is not "not worn", the
// clock test right after setting it, single bits of a variable, and the
// flags of a container.
TEST_F(AgosScriptTest, Elvira1sConditionsTestTheirBitsAndTheClock) {
	enum { opCFlag = 162, opBitClear = 251, opBitSet = 252, opBitTest = 253, opSetTime = 259, opIfTime = 260 };
	AGOS::AGOSEngine *e = run({
		Line(code().op(opNotWorn).item(3).op(opLet).word(20).word(1).end()),
		Line(code().op(opSetTime).op(opIfTime).word(0).op(opLet).word(21).word(1).end()),
		Line(code().op(opLet).word(22).word(5).op(opBitSet).word(22).word(3).op(opBitClear).word(22).word(0).end()),
		Line(code().op(opBitTest).word(22).word(2).op(opLet).word(23).word(1).end()),
		Line(code().op(opBitTest).word(22).word(0).op(opLet).word(24).word(1).end()),
		Line(code().op(opCFlag).item(4).word(0).op(opLet).word(25).word(1).end()),
		Line(code().op(opCFlag).item(4).word(1).op(opLet).word(26).word(1).end()),
		Line(code().op(opCFlag).item(3).word(0).op(opLet).word(27).word(1).end()),
		Line(code().op(opIfTime).word(3600).op(opLet).word(28).word(1).end()),
		// A 16-bit variable has no bit 18: setting or clearing it changes
		// nothing, and testing it reads the sign.
		Line(code().op(opLet).word(29).word(0x8004).op(opBitSet).word(29).word(17).op(opBitClear).word(29).word(18).end()),
		Line(code().op(opBitTest).word(29).word(18).op(opLet).word(30).word(1).end()),
	});
	struct Case {
		unsigned var;
		int value;
		const char *what;
	} cases[] = {
		{ 20, 0, "not carried: not \"not worn\"" }, { 21, 1, "no time asked, none passed" }, { 22, 12, "5 | 8 & ~1" },
		{ 23, 1, "bit 2 of 12" }, { 24, 0, "bit 0 of 12" }, { 25, 1, "the box's flag 0" }, { 26, 0, "the box's flag 1" },
		{ 27, 0, "the lamp is no container" }, { 28, 0, "an hour has not passed" },
		{ 29, (int16_t)0x8004, "no bits past 15" }, { 30, 1, "bit 18 of a negative value" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.value, e->readVariable(c.var)) << c.what;
}

using AgosScriptDeathTest = AgosScriptTest;

TEST_F(AgosScriptDeathTest, FaultsInTheCodeEndTheGameWithTheirMessage) {
	struct Case {
		const char *name;
		std::vector<Line> lines;
		const char *message;
	} cases[] = {
		{ "division", { Line(code().op(opDiv).word(1).word(0).end()) }, "o_div: Division by zero" },
		{ "variable", { let(600, 1) }, "writeVariable: Variable 600 out of range" },
		{ "opcode without handler", { Line(code().op(24).word(0).end()) }, "Invalid opcode 24" },
		{ "recursion", { Line(code().op(opProcess).word(101).end()) }, "Recursion error" },
	};
	for (const Case &c : cases)
		EXPECT_DEATH(run(c.lines), c.message) << c.name;
}

// The resident subroutines, then those of the table files named in tbllist.
class AgosTableTest : public AgosScriptTest {};

TEST_F(AgosTableTest, SubroutinesComeFromTheTableFileThatListsThem) {
	Elvira1Files game;
	game.database = treeDatabase();
	game.database.subroutines = { { 101, { let(1, 1) } }, { 201, { let(9, 9) } } };
	game.tableList = { { 200, 299, 1 }, { 300, 399, 2 } };
	game.tables[1] = { { 200, { let(2, 1) } }, { 201, { let(2, 2) } } };
	game.tables[2] = { { 300, { Line(code().op(opAdd).word(3).word(1).end()) } } };
	TempGameDir dir("agos");
	for (const auto &f : game.files())
		dir.writeFile(f.first, f.second);
	resetEngineEnvironment(dir.path());
	_engine = makeEngine(&_system, elvira1Row());
	AGOS::AGOSEngine *e = _engine.get();
	e->loadGamePcFile();

	e->runSubroutine(e->getSubroutineByID(200));
	EXPECT_EQ(1, e->readVariable(2));
	// The newest layer wins: the table file's 201 over the resident one.
	e->runSubroutine(e->getSubroutineByID(201));
	EXPECT_EQ(2, e->readVariable(2));
	EXPECT_EQ(0, e->readVariable(9));
	e->runSubroutine(e->getSubroutineByID(300));
	e->runSubroutine(e->getSubroutineByID(200));
	e->runSubroutine(e->getSubroutineByID(300));
	EXPECT_EQ(2, e->readVariable(3));
	EXPECT_EQ(nullptr, e->getSubroutineByID(250));
	EXPECT_EQ(nullptr, e->getSubroutineByID(500));
}

// A line put into a loaded subroutine: first, after a given line, or last
// when the subroutine has fewer. The order shows in what the lines compute.
TEST_F(AgosTableTest, ANewLineGoesWhereItsPositionSays) {
	struct Case {
		unsigned where;
		int expected;  // lines add 1, add 2; the new one multiplies by 10
	} cases[] = { { 0, 3 }, { 1, 12 }, { 2, 30 }, { 65535, 30 } };
	const std::vector<uint8_t> times10 = code().op(opMul).word(1).word(10).end().bytes();
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = run({ Line(code().op(opAdd).word(1).word(1).end()), Line(code().op(opAdd).word(1).word(2).end()) });
		e->writeVariable(1, 0);
		AGOS::Subroutine *sub = e->getSubroutineByID(101);
		AGOS::ScriptLine *line = e->newScriptLine(sub, c.where, (uint32)times10.size());
		ASSERT_NE(nullptr, line);
		memcpy(const_cast<byte *>(e->lineCode(sub, line)), times10.data(), times10.size());
		e->runSubroutine(sub);
		EXPECT_EQ(c.expected, e->readVariable(1)) << c.where;
	}
}

TEST_F(AgosTableTest, TheLoaderWritesEachArgumentInItsLoadedForm) {
	struct Case {
		const char *name;
		int gameType;
		std::vector<uint8_t> fileCode;
		std::vector<uint8_t> loaded;
	} cases[] = {
		// o_place with an item reference 0 (item 2) and the player's value 5.
		{ "items", AGOS::kGameTypeElvira1, { 0, 51, 0, 0, 0, 0, 0, 0, 0, 5, 0x27, 0x10 }, { 0, 51, 0, 2, 0xFF, 0xFB, 0x27, 0x10 } },
		{ "no item", AGOS::kGameTypeElvira1, { 0, 48, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0x27, 0x10 }, { 0, 48, 0, 0, 0x27, 0x10 } },
		{ "comment dropped", AGOS::kGameTypeElvira1, { 0, 198, 0, 7, 0x27, 0x10 }, { 0x27, 0x10 } },
		{ "texts", AGOS::kGameTypeElvira1, { 0, 92, 0, 0, 0, 92, 0, 3, 0, 91, 0, 1, 0, 1, 0, 2, 0x27, 0x10 },
			{ 0, 92, 0xFF, 0xFF, 0, 92, 0xFF, 0xFD, 0, 91, 0, 2, 0x27, 0x10 } },
		// o_zero with a variable reference: 255 and the variable's byte.
		{ "byte through a variable", AGOS::kGameTypeSimon1, { 11, 255, 7, 11, 3, 255 }, { 11, 255, 7, 11, 3, 255 } },
		{ "comment of the later games", AGOS::kGameTypeSimon1, { 87, 0, 9, 255 }, { 255 } },
	};
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = c.gameType == AGOS::kGameTypeElvira1 ? elvira1Row() : releaseRow(AGOS::kGameIdSimon1Dos);
		_engine = makeEngine(&_system, row);
		Script s(c.gameType);
		s.raw(c.fileCode);
		const std::vector<uint8_t> file = tableFile(c.gameType, { { 7, { Line(s) } } });
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		ASSERT_TRUE(_engine->loadSubroutines(in)) << c.name << ": " << _engine->dataFault().c_str();
		AGOS::Subroutine *sub = _engine->getSubroutineByID(7);
		ASSERT_NE(nullptr, sub) << c.name;
		AGOS::ScriptLine *line = _engine->lineAt(sub, sub->firstLine);
		const uint8_t *code = _engine->lineCode(sub, line);
		EXPECT_EQ(c.loaded, std::vector<uint8_t>(code, code + c.loaded.size())) << c.name;
	}
}

// Waxworks on name their table files in lists: the extra tables stay in
// memory while the table files above them come and go; a new extra table
// file takes the place of the last and of the table file above it. The
// Acorn release names its files with ".DAT".
TEST_F(AgosTableTest, ExtraTablesStayWhileTheTableFilesAboveThemChange) {
	struct Case {
		const AGOS::AGOSGameDescription *row;
		const char *suffix;
	} cases[] = { { waxworksRow(), "" }, { releaseRow(AGOS::kGameIdSimon1Acorn, Common::kPlatformAcorn), ".DAT" } };
	for (const Case &c : cases) {
		ASSERT_NE(nullptr, c.row);
		SCOPED_TRACE(c.row->desc.gameid);
		const int type = c.row->gameType;
		auto setVar = [type](unsigned var) { return Line(Script(type).op(42).byteArg(var).word(1).end()); };
		ReleaseFiles game(c.row);
		game.database.strings = { "" };
		game.database.item(2);
		game.tableNames = { { "TABLES01", { { 200, 299 } } }, { "TABLES02", { { 300, 399 } } } };
		const bool extras = c.row->gameType == AGOS::kGameTypeWaxworks;
		if (extras)
			game.extraTableNames = { { "XTABLE1", { { 500, 599 } } }, { "XTABLE2", { { 600, 699 } } } };
		const std::string suffix = c.suffix;
		game.extraFiles["TABLES01" + suffix] = tableFile(type, { { 200, { setVar(2) } } });
		game.extraFiles["TABLES02" + suffix] = tableFile(type, { { 300, { setVar(3) } } });
		game.extraFiles["XTABLE1"] = tableFile(type, { { 500, { setVar(5) } } });
		game.extraFiles["XTABLE2"] = tableFile(type, { { 600, { setVar(6) } } });
		TempGameDir dir("agos-xtables");
		_engine = loadRelease(&_system, game, dir);
		ASSERT_NE(nullptr, _engine);
		AGOS::AGOSEngine *e = _engine.get();
		e->runSubroutine(e->getSubroutineByID(200));
		EXPECT_EQ(1, e->readVariable(2));
		e->runSubroutine(e->getSubroutineByID(300));
		EXPECT_EQ(1, e->readVariable(3));
		EXPECT_FALSE(e->subroutineLoaded(200)) << "one table file at a time";
		if (!extras)
			continue;
		e->runSubroutine(e->getSubroutineByID(500));
		EXPECT_FALSE(e->subroutineLoaded(300)) << "the table file above went with the last extra tables";
		e->runSubroutine(e->getSubroutineByID(200));
		EXPECT_TRUE(e->subroutineLoaded(500)) << "the extra tables stay below the table file";
		e->runSubroutine(e->getSubroutineByID(300));
		EXPECT_TRUE(e->subroutineLoaded(500));
		EXPECT_FALSE(e->subroutineLoaded(200));
		e->runSubroutine(e->getSubroutineByID(600));
		EXPECT_FALSE(e->subroutineLoaded(500));
		EXPECT_FALSE(e->subroutineLoaded(300));
		EXPECT_EQ(1, e->readVariable(5));
		EXPECT_EQ(1, e->readVariable(6));
	}
}

// Simon 2 keeps the effects of each table file in the bundle, at the
// table's number past the tables' base (415): loading the table file
// makes them the effects the scripts play.
TEST_F(AgosTableTest, Simon2LoadsTheEffectsOfEachTableFile) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdSimon2Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, row);
	ReleaseFiles game(row);
	game.database.strings = { "" };
	game.database.item(2);
	game.tableNames = { { "TABLES03", { { 300, 300 } } } };
	const std::vector<uint8_t> table = tableFile(AGOS::kGameTypeSimon2, { { 300, { Line(Script(AGOS::kGameTypeSimon2).end()) } } });
	std::vector<uint8_t> loud(2000);
	for (size_t i = 0; i < loud.size(); i++)
		loud[i] = (i / 10) % 2 ? 0xF0 : 0x10;
	game.extraFiles["simon2.gme"] = bundleFile({ { 395 + 3 - 1, table }, { 415 + 3 - 1, soundFile({ vocSound(loud, 22050) }) } }, 420);
	_system.setOutputSampleRate(22050);
	Audio::Mixer mixer;
	_system.setMixer(&mixer);
	TempGameDir dir("agos-table-effects");
	_engine = loadRelease(&_system, game, dir);
	ASSERT_NE(nullptr, _engine);
	ASSERT_NE(nullptr, _engine->sound());
	_engine->sound()->playEffects(1);
	EXPECT_FALSE(mixer.isSoundIDActive(1)) << "no effects before a table file";
	ASSERT_NE(nullptr, _engine->getSubroutineByID(300));
	_engine->sound()->playEffects(1);
	EXPECT_TRUE(mixer.isSoundIDActive(1));
	EXPECT_GT(mixPeak(mixer, 256), 1000);
	_engine.reset();
	mixer.stopAll();
	_system.setMixer(nullptr);
}

TEST_F(AgosTableTest, DamagedTableFilesFailWithTheirReason) {
	struct Case {
		const char *name;
		std::vector<uint8_t> file;
		const char *fault;
	} cases[] = {
		{ "no end", { 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 1 }, "loadScriptLine: the table ends inside a line of subroutine 7" },
		{ "no format", { 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 34, 0x27, 0x10, 0, 1, 0, 1 },
			"Unable to locate opcode table. Perhaps you are using the wrong game target?" },
		{ "no subroutine end", { 0, 0, 0, 7 }, "loadSubroutines: the table ends inside its subroutines" },
	};
	for (const Case &c : cases) {
		_engine = makeEngine(&_system, elvira1Row());
		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		EXPECT_FALSE(_engine->loadSubroutines(in)) << c.name;
		EXPECT_STREQ(c.fault, _engine->dataFault().c_str()) << c.name;
	}
	// A line longer than the line buffer: 400 o_let of 6 bytes each.
	Script s(AGOS::kGameTypeElvira1);
	for (int i = 0; i < 400; i++)
		s.op(opLet).word(1).word(1);
	s.end();
	_engine = makeEngine(&_system, elvira1Row());
	const std::vector<uint8_t> file = tableFile(AGOS::kGameTypeElvira1, { { 7, { Line(s) } } });
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	EXPECT_FALSE(_engine->loadSubroutines(in));
	EXPECT_STREQ("loadScriptLine: a line is longer than 2048 bytes", _engine->dataFault().c_str());
}

} // namespace
