// The handlers of Elvira 2 and Waxworks that later games keep, run from the
// games' own code over a small world: class loops, the two bit arrays,
// doors, object values, the item store and the text boxes.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/events.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "sound/mixer.h"
#include "test/engines/agos/sound_writer.h"
#include "engines/agos/agos.h"
#include "engines/agos/intern.h"
#include "engines/agos/sound.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <cstdlib>
#include <memory>

using namespace AGOSFixture;

namespace {

// Elvira 2's numbers; Waxworks keeps them below 184.
enum {
	opLet = 42, opDoClass = 72, opDefObj = 121, opSetDoorClosed = 145, opIfDoorOpen = 148, opStoreItem = 151,
	opGetItem = 152, opBSet = 153, opBNotZero = 156, opGetOValue = 157, opSetOValue = 158, opB2Set = 180,
	opB2NotZero = 183, opIsAt = 7, opSetLongText = 67, opBoxLongText = 186
};

// Room 2 with an open exit east (1) to room 3, whose west exit leads back;
// the lamp 4 in room 2 with values 7 (attribute 0) and 9 (attribute 2).
Database world(int type) {
	Database db(type);
	db.strings = { "", "long text" };
	db.item(2).properties = { db.room(0, { 0, 3 }) };
	db.item(3).properties = { db.room(0, { 0, 0, 0, 2 }) };
	db.place(4, 2);
	db.item(4).properties = { db.object(0x5, { 7, 9 }, 0) };
	return db;
}

class AgosLaterScriptTest : public ::testing::Test {
protected:
	AGOS::AGOSEngine *run(const AGOS::AGOSGameDescription *row, const Script &code) {
		resetEngineEnvironment();
		Database db = world(row->gameType);
		db.subroutines = { { 101, { Line(code) } } };
		_engine = makeEngine(&_system, row);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// Each line's last opcode sets variable 1 to 1; the conditions before it
// decide whether it runs.
TEST_F(AgosLaterScriptTest, ConditionsOfTheLaterHandlersReadTheirOwnState) {
	const int type = AGOS::kGameTypeElvira2;
	auto mark = [](Script s) { return s.op(opLet).byteArg(1).word(1).end(); };
	struct Case {
		const char *name;
		Script code;
		int expected;
	} cases[] = {
		// The two arrays are apart: bit 5 of the second leaves the first clear.
		{ "second array", mark(Script(type).op(opB2Set).byteArg(5).op(opB2NotZero).byteArg(5)), 1 },
		{ "first array untouched", mark(Script(type).op(opB2Set).byteArg(5).op(opBNotZero).byteArg(5)), 0 },
		{ "first array", mark(Script(type).op(opBSet).byteArg(5).op(opBNotZero).byteArg(5)), 1 },
		// Past the second array's 16 words nothing is stored.
		{ "past the second array", mark(Script(type).op(opB2Set).byteArg(250).op(opB2NotZero).byteArg(250)), 0 },
		{ "open door", mark(Script(type).op(opIfDoorOpen).item(2).byteArg(1)), 1 },
		{ "closed door", mark(Script(type).op(opSetDoorClosed).item(2).byteArg(1).op(opIfDoorOpen).item(2).byteArg(1)), 0 },
		// A class loop over any class (255) finds the lamp first. The loader
		// keeps a byte after 255, as after any variable's mark.
		{ "any class", mark(Script(type).op(opDoClass).item(2).byteArg(255).byteArg(0).word(1).op(opIsAt).itemValue(1)
			.item(2)), 1 },
		{ "one class", mark(Script(type).op(opDoClass).item(2).byteArg(3).word(1).op(opIsAt).itemValue(1).item(2)), 0 },
		// A slot past the store keeps nothing: the register stays empty.
		{ "store past its slots", mark(Script(type).op(opStoreItem).byteArg(60).item(4).op(opGetItem).byteArg(60).byteArg(1)
			.op(opIsAt).itemValue(1).item(2)), 0 },
		{ "store", mark(Script(type).op(opStoreItem).byteArg(3).item(4).op(opGetItem).byteArg(3).byteArg(1)
			.op(opIsAt).itemValue(1).item(2)), 1 },
	};
	for (Case &c : cases) {
		AGOS::AGOSEngine *e = run(elvira2Row(), c.code);
		EXPECT_EQ(c.expected, e->readVariable(1)) << c.name;
	}
	// The closed door is closed on both sides.
	AGOS::AGOSEngine *e = run(elvira2Row(), Script(type).op(opSetDoorClosed).item(2).byteArg(1).end());
	EXPECT_EQ(2u, e->exitStateOf(e->derefItem(2), 1));
	EXPECT_EQ(2u, e->exitStateOf(e->derefItem(3), 3));
}

TEST_F(AgosLaterScriptTest, ObjectValuesExistOnlyForTheirAttributes) {
	const int type = AGOS::kGameTypeElvira2;
	// Attribute 2 holds 9; attribute 1 is absent: it reads 0 and keeps nothing.
	AGOS::AGOSEngine *e = run(elvira2Row(), Script(type).op(opGetOValue).item(4).byteArg(2).byteArg(1)
		.op(opSetOValue).item(4).byteArg(1).word(33).op(opGetOValue).item(4).byteArg(1).byteArg(2)
		.op(opSetOValue).item(4).byteArg(0).word(44).op(opGetOValue).item(4).byteArg(0).byteArg(3).end());
	EXPECT_EQ(9, e->readVariable(1));
	EXPECT_EQ(0, e->readVariable(2));
	EXPECT_EQ(44, e->readVariable(3));
}

// The Feeble Files' clock leaves out the seconds it stood stopped: the
// time test counts only the seconds it ran since the time was set. The
// Puzzle Pack restarts its clock without leaving anything out: its time
// tests go by the wall clock.
TEST_F(AgosLaterScriptTest, TheFeebleClockLeavesOutTheSecondsItStoodThePuzzlePacksNot) {
	enum { opLet = 42, opIfTime = 124 };
	struct Case {
		const char *name;
		const AGOS::AGOSGameDescription *row;
		void (AGOS::AGOSEngine::*restart)();
		std::vector<std::pair<uint32, int>> steps;  // milliseconds on, whether 5 seconds passed
	} cases[] = {
		{ "The Feeble Files", feebleRow(), &AGOS::AGOSEngine::off_restartClock, { { 4000, 0 }, { 1000, 1 } } },
		{ "the Puzzle Pack", releaseRow(AGOS::kGameIdJumble), &AGOS::AGOSEngine::opp_restartClock, { { 0, 1 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const int type = c.row->gameType;
		Script code(type);
		code.op(opIfTime).word(5).op(opLet);
		if (type == AGOS::kGameTypePuzzlePack)
			code.word(1);
		else
			code.byteArg(1);
		AGOS::AGOSEngine *e = run(c.row, code.word(1).end());
		e->off_setTime();
		e->off_stopClock();
		_system.advanceMillis(10000);
		(e->*c.restart)();
		for (const auto &step : c.steps) {
			_system.advanceMillis(step.first);
			e->writeVariable(1, 0);
			e->runSubroutine(e->getSubroutineByID(101));
			EXPECT_EQ(step.second, e->readVariable(1)) << step.first;
		}
	}
}

// A colour the scripts set reaches the screen's palette at the next shown
// frame; a palette that did not change is not sent again.
TEST_F(AgosLaterScriptTest, AChangedPaletteIsSentOnceAtTheNextFrame) {
	enum { opSetColour = 195 };
	AGOS::AGOSEngine *e = run(feebleRow(), Script(AGOS::kGameTypeFeeble).op(opSetColour).byteArg(5).byteArg(10)
		.byteArg(20).byteArg(30).end());
	EXPECT_EQ(0, _system.palette()[5 * 4]) << "not before a frame";
	e->composeFrame();
	e->displayScreen();
	EXPECT_EQ(10, _system.palette()[5 * 4]);
	EXPECT_EQ(20, _system.palette()[5 * 4 + 1]);
	EXPECT_EQ(30, _system.palette()[5 * 4 + 2]);
	// The same colour again: the screen's palette, changed behind the
	// engine's back, stays as it is.
	const byte black[4] = { 0, 0, 0, 0 };
	_system.setPalette(black, 5, 1);
	e->runSubroutine(e->getSubroutineByID(101));
	e->composeFrame();
	e->displayScreen();
	EXPECT_EQ(0, _system.palette()[5 * 4]);
}

// A fade-in request without the slow bit sends that many entries at once
// with the next shown frame, and no more.
TEST_F(AgosLaterScriptTest, AQuickFadeInSendsItsEntriesAtOnce) {
	enum { opSetColour = 195 };
	Script code(AGOS::kGameTypeFeeble);
	code.op(opSetColour).byteArg(1).byteArg(40).byteArg(0).byteArg(0);
	code.op(opSetColour).byteArg(5).byteArg(50).byteArg(0).byteArg(0).end();
	AGOS::AGOSEngine *e = run(feebleRow(), code);
	e->setFadeIn(3, 0);
	e->displayScreen();
	EXPECT_EQ(40, _system.palette()[1 * 4]);
	EXPECT_EQ(0, _system.palette()[5 * 4]) << "beyond the three entries";
}

// Waxworks' long texts: without speech two operands, and a box past the
// game's ten is ignored, so the code after both still runs.
TEST_F(AgosLaterScriptTest, LongTextsPastTheBoxesAreIgnored) {
	const int type = AGOS::kGameTypeWaxworks;
	AGOS::AGOSEngine *e = run(waxworksRow(), Script(type).op(opSetLongText).byteArg(12).text(1)
		.op(opBoxLongText).byteArg(12).op(opLet).byteArg(1).word(5).end());
	EXPECT_EQ(5, e->readVariable(1));
}

// The Feeble Files' own conditions: chance at its ends, any adjective,
// the third bit array apart from the first, and the jump out of a line.
TEST_F(AgosLaterScriptTest, TheFeebleFilesConditionsAndItsJumpOut) {
	enum { opChance = 23, opJumpOut = 37, opFeebleLet = 42, opFeebleBSet = 153, opFeebleBNotZero = 156,
		opIsAdjNoun = 165, opB3Set = 196, opB3NotZero = 199 };
	const int type = AGOS::kGameTypeFeeble;
	auto mark = [](Script s) { return s.op(opFeebleLet).byteArg(1).word(1).end(); };
	struct Case {
		const char *name;
		Script code;
		int expected;
	} cases[] = {
		{ "chance 100", mark(Script(type).op(opChance).word(100)), 1 },
		{ "chance 0", mark(Script(type).op(opChance).word(0)), 0 },
		// Item 4 has adjective 0 and noun 0; 0xFFFF is any adjective.
		{ "any adjective", mark(Script(type).op(opIsAdjNoun).item(4).word(0xFFFF).word(0)), 1 },
		{ "another adjective", mark(Script(type).op(opIsAdjNoun).item(4).word(3).word(0)), 0 },
		{ "third array", mark(Script(type).op(opB3Set).byteArg(5).op(opB3NotZero).byteArg(5)), 1 },
		{ "first array untouched", mark(Script(type).op(opB3Set).byteArg(5).op(opFeebleBNotZero).byteArg(5)), 0 },
		{ "first array", mark(Script(type).op(opFeebleBSet).byteArg(5).op(opB3NotZero).byteArg(5)), 0 },
		{ "jump out", mark(Script(type).op(opJumpOut).byteArg(0)), 0 },
	};
	for (Case &c : cases) {
		AGOS::AGOSEngine *e = run(feebleRow(), c.code);
		EXPECT_EQ(c.expected, e->readVariable(1)) << c.name;
	}
}

// The Feeble Files' oracle: a hyperlink's text gets a hit area from 700
// on, and scrolling the oracle down a line moves the area with the text.
TEST_F(AgosLaterScriptTest, TheOraclesHyperlinksScrollWithItsText) {
	enum { opFeebleDefWindow = 101, opFeebleWindow = 102, opFeebleLet = 42, opFeebleBSet = 153, opMsg = 64,
		opLinkOn = 171, opLinkOff = 172 };
	const int type = AGOS::kGameTypeFeeble;
	Script code(type);
	code.op(opFeebleLet).byteArg(53).word(700).op(opFeebleBSet).byteArg(51);
	code.op(opFeebleDefWindow).byteArg(3).word(136).word(103).word(360).word(105).word(0).word(0).op(opFeebleWindow).byteArg(3);
	code.op(opMsg).text(1).op(opLinkOn).word(5).op(opMsg).text(1).op(opLinkOff).end();
	AGOS::AGOSEngine *e = run(feebleRow(), code);
	const AGOS::HitArea *link = nullptr;
	for (unsigned i = 0; (link = e->hitAreaSlot(i)) != nullptr; i++) {
		if (link->flags && link->id == 700)
			break;
	}
	ASSERT_NE(nullptr, link) << "the link's area";
	EXPECT_EQ(701, e->readVariable(53));
	const uint16_t y = link->y;
	AGOS::WindowRecord *oracle = e->windowTable(3);
	ASSERT_NE(nullptr, oracle);
	oracle->scrollY = 1;
	e->off_oracleTextDown();
	EXPECT_EQ(0, oracle->scrollY);
	EXPECT_EQ(y + 15, link->y);
}

// Simon 2 over its zone 1 in files of their own, its MIDI player on a
// recording driver with three songs, one note each (0x40, 0x42, 0x44).
// Variables hold 16 bits, read signed in the column games and unsigned in
// the Feeble Files (whose bit 83 switches to its second bank) and the
// Puzzle Pack (whose word operands name its 2048 variables from 60000).
TEST_F(AgosLaterScriptTest, EachGameReadsItsVariablesItsOwnWay) {
	enum { opPpLet = 42, opPpBSet = 153 };
	{
		AGOS::AGOSEngine *e = run(releaseRow(AGOS::kGameIdSimon2), Script(AGOS::kGameTypeSimon2)
			.op(opLet).byteArg(5).word(0xFFFF).op(opLet).byteArg(6).word(30005).end());
		EXPECT_EQ(-1, e->readVariable(5));
		EXPECT_EQ(-1, e->readVariable(6)) << "30005 names variable 5";
	}
	{
		const int type = AGOS::kGameTypeFeeble;
		AGOS::AGOSEngine *e = run(releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows), Script(type)
			.op(opLet).byteArg(5).word(0xFFFF).op(opBSet).byteArg(83).op(opLet).byteArg(5).word(3).end());
		EXPECT_EQ(3, e->readVariable(5)) << "the second bank";
		e->changeBitFlag(83, 0);
		EXPECT_EQ(65535, e->readVariable(5)) << "the first bank kept its value";
	}
	{
		const int type = AGOS::kGameTypePuzzlePack;
		AGOS::AGOSEngine *e = run(releaseRow(AGOS::kGameIdSwampy), Script(type)
			.op(opPpLet).word(2000).word(0xFFFF).op(opPpLet).word(6).word(62000)
			.op(opPpLet).word(7).word(30000).op(opPpBSet).word(83).op(opPpLet).word(8).word(60006).end());
		EXPECT_EQ(65535, e->readVariable(2000));
		EXPECT_EQ(65535, e->readVariable(6)) << "62000 names variable 2000";
		EXPECT_EQ(30000, e->readVariable(7)) << "30000 is a number";
		EXPECT_EQ(65535, e->readVariable(8)) << "one bank, whatever bit 83 says";
	}
}

// o_addBox: the thousands of the id are flags, an x from 1000 makes the
// area pick an object, and its item is read leniently: the actor value
// gives no item and the player and its parent give stand-ins, not items.
TEST_F(AgosLaterScriptTest, AddBoxTakesFlagsFromItsIdAndItsItemLeniently) {
	enum { opAddBox = 107 };
	const int type = AGOS::kGameTypeSimon1;
	Script code(type);
	code.op(opAddBox).word(3005).word(1010).word(20).word(30).word(40).itemValue(7).word(20);
	code.op(opAddBox).word(6).word(10).word(20).word(30).word(40).itemValue(5).word(21);
	code.op(opAddBox).word(28007).word(10).word(20).word(30).word(40).itemValue(9).word(22);
	code.op(opAddBox).word(8).word(10).word(20).word(30).word(40).item(4).word(23);
	AGOS::AGOSEngine *e = run(simon1Row(), code.end());
	AGOS::HitArea *actor = e->findHitArea(5);
	ASSERT_NE(nullptr, actor);
	// (0x20 marks an area in use.)
	EXPECT_EQ(0x08 | 0x04, actor->flags & 0xDF) << "thousands 3: flags 8 and 4";
	EXPECT_EQ(10, actor->x);
	EXPECT_EQ(0x4000 | 20, actor->verb);
	EXPECT_EQ(nullptr, actor->item);
	AGOS::HitArea *me = e->findHitArea(6);
	AGOS::HitArea *parent = e->findHitArea(7);
	ASSERT_NE(nullptr, me);
	ASSERT_NE(nullptr, parent);
	EXPECT_NE(nullptr, me->item);
	EXPECT_NE(e->playerItem(), me->item);
	EXPECT_NE(nullptr, parent->item);
	EXPECT_NE(me->item, parent->item);
	EXPECT_EQ(0x10 | 0x80 | 0x01, parent->flags & 0xDF) << "thousands 16 + 8 + 4: flags 0x10, 1 and 0x80";
	EXPECT_EQ(e->derefItem(4), e->findHitArea(8)->item);
}

// The later games' sizes: an object's size is its attribute 1, and with
// attribute 9 (hollow) what it holds counts too; a container with a volume
// (attribute 3) takes what fits beside what it holds already, the item
// itself not counted twice. Nesting deeper than 32 counts no further.
TEST_F(AgosLaterScriptTest, TheLaterGamesSizeAndWeighWhatContainersHold) {
	Database db(AGOS::kGameTypeSimon1);
	db.strings = { "" };
	db.item(2).properties = { db.room(0, {}) };
	// Box 3, lamp 4 and brick 5 in the room; items 6 to 45 each in the one
	// before, each of size and weight 1 and hollow.
	for (unsigned n = 3; n <= 5; n++) {
		db.item(n).properties = { db.object(0xFFFF, std::vector<int>(16, 0), 0) };
		db.place(n, 2);
	}
	for (unsigned n = 6; n <= 45; n++) {
		db.item(n).properties = { db.object(0x206, { 1, 1, 0 }, 0) };
		db.place(n, n == 6 ? 2 : n - 1);
	}
	_engine = makeEngine(&_system, simon1Row());
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
	AGOS::AGOSEngine *e = _engine.get();
	auto object = [e](unsigned n, uint32 mask, std::vector<int16> params) {
		AGOS::ObjectProperty *o = static_cast<AGOS::ObjectProperty *>(e->findProperty(e->derefItem(n), AGOS::kObjectType));
		ASSERT_NE(nullptr, o);
		o->attributeBits = mask;
		for (size_t i = 0; i < params.size(); i++)
			o->params[i] = params[i];
	};
	AGOS::Item *box = e->derefItem(3), *lamp = e->derefItem(4), *brick = e->derefItem(5);
	object(3, 0x20A, { 2, 10, 0 });   // size 2, volume 10, hollow
	object(4, 0x6, { 4, 3 });         // size 4, weight 3
	object(5, 0x2, { 7 });
	e->setItemParent(lamp, box);
	EXPECT_EQ(4, e->contentsSize(box));
	EXPECT_EQ(6, e->itemSizeAtDepth(box, 0));
	EXPECT_EQ(3, e->totalWeight(box));
	EXPECT_EQ(0, e->checkPlacement(lamp, box)) << "already inside, counted once";
	EXPECT_EQ(-1, e->checkPlacement(brick, box)) << "10 - 4 - 7";
	object(5, 0x2, { 6 });
	EXPECT_EQ(0, e->checkPlacement(brick, box)) << "10 - 4 - 6";
	object(5, 0x2, { 7 });
	object(3, 0x202, { 2, 0 });
	EXPECT_EQ(0, e->checkPlacement(brick, box)) << "no volume: no limit";
	object(3, 0x0A, { 2, 10 });
	EXPECT_EQ(2, e->itemSizeAtDepth(box, 0)) << "not hollow";
	// Whatever the answer, nothing moved.
	EXPECT_EQ(box, e->derefItem(lamp->parent));
	EXPECT_EQ(2, brick->parent);
	// Levels 0 to 32 of the nesting count.
	EXPECT_EQ(33, e->itemSizeAtDepth(e->derefItem(6), 0));
	EXPECT_EQ(33, e->totalWeight(e->derefItem(6)));
}

// Branches of the shared opcodes by game: Simon 1's o_clearTimers starts
// subroutine 160 three seconds on; the early games' o_loadZone first ends
// every animation, Simon's leaves them running.
TEST_F(AgosLaterScriptTest, SharedOpcodesTakeTheirGamesBranches) {
	enum { opClearTimers = 140, opWhen = 76, opLoadZone = 97 };
	struct Case {
		const char *what;
		const AGOS::AGOSGameDescription *row;
		bool restartEvent;
		bool animationsEnd;
	} cases[] = {
		{ "Elvira 2", elvira2Row(), false, true },
		{ "Waxworks", waxworksRow(), false, true },
		{ "Simon 1", simon1Row(), true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const int type = c.row->gameType;
		TempGameDir dir("agos-opcode-branches");
		VgaZoneFiles zone;
		zone.gameType = type;
		zone.animations = { { 101, 0, VgaScript(type).op(12).word(100).end().bytes() } };
		const bool threeDigits = type >= AGOS::kGameTypeSimon1;
		for (unsigned z = 1; z <= 2; z++) {
			dir.writeFile(std::string(threeDigits ? "00" : "0") + char('0' + z) + "1.VGA", scriptsFile(zone));
			dir.writeFile(std::string(threeDigits ? "00" : "0") + char('0' + z) + "2.VGA", imagesFile(zone));
		}
		resetEngineEnvironment(dir.path());
		Database db = world(type);
		db.subroutines = { { 101, { Line(Script(type).op(opWhen).word(50).word(300).op(opClearTimers).end()) } },
			{ 102, { Line(Script(type).op(opLoadZone).word(2).end()) } } };
		_engine = makeEngine(&_system, c.row);
		ASSERT_NE(nullptr, _engine);
		AGOS::AGOSEngine *e = _engine.get();
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(e->readGameDatabase(in)) << e->dataFault().c_str();
		e->runSubroutine(e->getSubroutineByID(101));
		if (c.restartEvent) {
			ASSERT_NE(nullptr, e->timeEventList());
			EXPECT_EQ(160, e->timeEventList()->subroutineId);
			EXPECT_EQ(nullptr, e->timeEventList()->next);
			EXPECT_EQ(3u, e->timeEventList()->time - (e->currentSeconds() - e->stoppedClockTotal()));
		} else {
			EXPECT_EQ(nullptr, e->timeEventList());
		}
		e->animate(0, 1, 101, 0, 0, 0);
		ASSERT_TRUE(e->isSpriteLoaded(101, 1));
		e->runSubroutine(e->getSubroutineByID(102));
		EXPECT_NE(nullptr, e->zone(2).vgaFile1);
		EXPECT_EQ(!c.animationsEnd, e->isSpriteLoaded(101, 1));
		_engine.reset();
	}
}

// Simon 1 on the Amiga leaves out picture 12701 (its release has none);
// elsewhere the picture is shown, its zone loaded.
TEST_F(AgosLaterScriptTest, Simon1OnTheAmigaShowsNoPicture12701) {
	enum { opPicture = 96 };
	struct Case {
		const AGOS::AGOSGameDescription *row;
		bool shown;
	} cases[] = { { releaseRow(AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, 0x46), false }, { simon1Row(), true } };
	for (const Case &c : cases) {
		ASSERT_NE(nullptr, c.row);
		SCOPED_TRACE(c.row->desc.platform);
		TempGameDir dir("agos-picture");
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeSimon1;
		zone.images = { { 12701, 0, VgaScript(AGOS::kGameTypeSimon1).end().bytes() } };
		const bool amiga = c.row->desc.platform == Common::kPlatformAmiga;
		dir.writeFile(amiga ? "1271.pkd" : "1271.VGA", scriptsFile(zone));
		dir.writeFile(amiga ? "1272.pkd" : "1272.VGA", imagesFile(zone));
		resetEngineEnvironment(dir.path());
		Database db = world(AGOS::kGameTypeSimon1);
		db.subroutines = { { 101, { Line(Script(AGOS::kGameTypeSimon1).op(opPicture).word(12701).byteArg(1).end()) } } };
		_engine = makeEngine(&_system, c.row);
		ASSERT_NE(nullptr, _engine);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(_engine->readGameDatabase(in));
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		EXPECT_EQ(c.shown, _engine->zone(127).vgaFile1 != nullptr);
		_engine.reset();
	}
}

// The save and restore dialogs of the scripts ask for the system's
// keyboard while they run, for the name to be typed on a handheld.
TEST_F(AgosLaterScriptTest, TheScriptsSaveDialogsShowTheSystemsKeyboardWhileTheyRun) {
	enum { opDefWindow = 101, opSave = 132, opLoad = 133 };
	for (unsigned opcode : { (unsigned)opSave, (unsigned)opLoad }) {
		SCOPED_TRACE(opcode);
		_system.startOver();
		bool shownDuring = false;
		int waits = 0;
		// The dialog waits; the player closes the window meanwhile (and a
		// dialog without the keyboard is ended after a while all the same).
		_system.setDelayHook([&](uint) {
			const bool shown = _system.getFeatureState(OSystem::kFeatureVirtualKeyboard);
			shownDuring = shownDuring || shown;
			if (shown || ++waits == 100) {
				Common::Event quit;
				quit.type = Common::kEventQuit;
				_system.pushEvent(quit);
			}
		});
		const int type = AGOS::kGameTypeElvira2;
		AGOS::AGOSEngine *e = run(elvira2Row(), Script(type).op(opDefWindow).byteArg(4).word(1).word(1).word(30)
			.word(10).word(0).word(1).op(opcode).end());
		ASSERT_NE(nullptr, e->windowTable(4));
		EXPECT_TRUE(shownDuring);
		EXPECT_FALSE(_system.getFeatureState(OSystem::kFeatureVirtualKeyboard));
		_system.setDelayHook(nullptr);
		_engine.reset();
	}
}

// o_chance keeps a modifier that corrects a run of luck: each success
// lowers it by 5 (or clears a positive one). 0 and 100 are certain and
// leave it alone; a sum of 0 fails and clears it; a negative sum always
// succeeds, compared unsigned with the draw; a sum from 100 beats every
// draw.
TEST_F(AgosLaterScriptTest, ChanceCorrectsItsRunsOfLuck) {
	enum { opChance = 23, opLet = 42 };
	struct Case {
		const char *what;
		int16 modifier;
		unsigned chance;
		bool holds;
		int16 after;
	} cases[] = {
		{ "never", -20, 0, false, -20 },
		{ "always", 20, 100, true, 20 },
		{ "a sum of nothing", -10, 10, false, 0 },
		{ "a negative sum", -15, 10, true, -20 },
		{ "luck owed", 5, 99, true, 0 },
		{ "a sum of 100", -5, 105, true, -10 },
	};
	const int type = AGOS::kGameTypeSimon1;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		resetEngineEnvironment();
		Database db = world(type);
		db.subroutines = { { 101, { Line(Script(type).op(opChance).word(c.chance).op(opLet).byteArg(1).word(1).end()) } } };
		_engine = makeEngine(&_system, simon1Row());
		ASSERT_NE(nullptr, _engine);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(_engine->readGameDatabase(in));
		_engine->setChanceModifier(c.modifier);
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		EXPECT_EQ(c.holds ? 1 : 0, _engine->readVariable(1));
		EXPECT_EQ(c.after, _engine->chanceModifier());
	}
}

class AgosSimon2ScriptTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		_row = *simon2Row();
		_row.features |= AGOS::kFeatureOldBundle;
		_driver.provideChannels = true;
	}

	AGOS::AGOSEngine *run(const VgaZoneFiles &zone, const Script &code) {
		_dir.writeFile("0011.VGA", scriptsFile(zone));
		_dir.writeFile("0012.VGA", imagesFile(zone));
		Database db(AGOS::kGameTypeSimon2);
		db.strings = { "" };
		db.item(2);
		db.subroutines = { { 101, { Line(code) } } };
		_engine = makeEngine(&_system, &_row);
		AGOS::MidiPlayer &midi = _engine->midi();
		midi.close();
		midi.setDriver(&_driver);
		EXPECT_EQ(0, midi.open());
		const std::vector<uint8_t> songs = multipleSmf({ smfSong(0x40, 2), smfSong(0x42, 3), smfSong(0x44, 4) });
		Common::MemoryReadStream music(songs.data(), (uint32)songs.size());
		EXPECT_TRUE(midi.loadMultipleSMF(music));
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	// The notes started after n timer steps of the player.
	std::vector<int> notesAfter(int steps) {
		for (int i = 0; i < steps; i++) {
			_driver.now += _driver.getBaseTempo();
			AGOS::MidiPlayer::onTimer(&_engine->midi());
		}
		std::vector<int> out;
		for (const RecordingMidiDriver::Message &m : _driver.withCommand(0x90))
			if ((m.packed >> 16) & 0x7F)
				out.push_back(m.data1() & 0x7F);
		return out;
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-simon2" };
	AGOS::AGOSGameDescription _row;
	RecordingMidiDriver _driver;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

enum { opSimon2Picture = 96, opSimon2Animate = 98, opPlayTune = 127, opWaitMark = 190, opSimon2Let = 42 };
enum { vcDelay = 12, vcPlaySeq = 69, vcJoinSeq = 70, vcSetMark = 73 };

// The tune opcode starts a track of the music that plays; a new music
// number only waits as the next music.
TEST_F(AgosSimon2ScriptTest, TheTuneOpcodePlaysATrackOfTheCurrentMusicOnly) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	AGOS::AGOSEngine *e = run(zone, Script(AGOS::kGameTypeSimon2).op(opPlayTune).word(0xFFFF).word(1).byteArg(0)
		.op(opPlayTune).word(7).word(2).byteArg(0).end());
	EXPECT_EQ(1, e->midi().currentTrack());
	EXPECT_EQ(7, e->nextMusic());
	EXPECT_EQ(std::vector<int>{ 0x42 }, notesAfter(200));
}

// A picture's script starts track 2 and queues track 0 behind it; the
// sprite it starts raises mark 3 after a tick, which ends the script's
// wait for it.
TEST_F(AgosSimon2ScriptTest, TheVgaScriptsSequenceTheMusicAndRaiseTheMarksTheScriptsAwait) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	VgaScript picture(AGOS::kGameTypeSimon2);
	picture.op(vcPlaySeq).word(2).word(0).op(vcJoinSeq).word(0).word(0);
	VgaScript sprite(AGOS::kGameTypeSimon2);
	sprite.op(vcDelay).byteArg(1).op(vcSetMark).byteArg(0).byteArg(3);
	zone.images = { { 101, 0, picture.end().bytes() } };
	zone.animations = { { 102, 0, sprite.end().bytes() } };
	Script code(AGOS::kGameTypeSimon2);
	code.op(opSimon2Picture).word(101).byteArg(4);
	code.op(opSimon2Animate).word(1).word(102).byteArg(4).word(0).word(0).word(0);
	code.op(opWaitMark).byteArg(3).op(opSimon2Let).byteArg(1).word(7);
	AGOS::AGOSEngine *e = run(zone, code.end());
	EXPECT_EQ(7, e->readVariable(1)) << "the wait ended";
	EXPECT_EQ(1 << 3, e->marks());
	EXPECT_EQ(2, e->midi().currentTrack());
	EXPECT_EQ((std::vector<int>{ 0x44, 0x40 }), notesAfter(400));
}

} // namespace

namespace {

// Simon 2's game script shows a room twice the screen's width and starts
// its walker, whose VGA script moves the followed variable 40 strips on:
// the room scrolls a strip a tick towards it, and the screen shows the
// room from the new position.
TEST_F(AgosSimon2ScriptTest, TheScriptsWalkerScrollsTheWideRoom) {
	enum { vcAddVar = 40, vcDrawSimon2 = 10 };
	std::vector<uint8_t> pixels(640 * 134);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)(1 + (i % 640) / 8 % 15);
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	zone.bitmaps = { VgaBitmap::wideBackground(pixels, 40, 134) };
	VgaScript room(AGOS::kGameTypeSimon2);
	room.op(vcDrawSimon2).word(1).word(0).word(0).word(0).byteArg(0);
	VgaScript walker(AGOS::kGameTypeSimon2);
	walker.op(vcAddVar).word(15).word(40);
	zone.images = { { 101, 0, room.end().bytes() } };
	zone.animations = { { 102, 0, walker.end().bytes() } };
	Script code(AGOS::kGameTypeSimon2);
	code.op(opSimon2Picture).word(101).byteArg(4);
	code.op(opSimon2Animate).word(1).word(102).byteArg(4).word(0).word(0).word(0);
	AGOS::AGOSEngine *e = run(zone, code.end());
	EXPECT_EQ(0, e->scrollX());
	EXPECT_EQ(40, e->scrollXMax());
	// The display event the game's start adds.
	e->addVgaEvent(5, nullptr, 0, 0, AGOS::kDisplayEvent);
	e->delay(1000);
	const int16 halfway = e->scrollX();
	EXPECT_GT(halfway, 0);
	EXPECT_LT(halfway, 20);
	e->delay(3000);
	EXPECT_EQ(20, e->scrollX()) << "20 strips towards the walker";
	for (int x = 0; x < 320; x += 8)
		EXPECT_EQ(pixels[10 * 640 + 20 * 8 + x], _system.screenPixel(x, 10)) << x;
}

class AgosSimon1PathTest : public AgosSimon2ScriptTest {
protected:
	void SetUp() override {
		AgosSimon2ScriptTest::SetUp();
		_row = *simon1Row();
		_row.features |= AGOS::kFeatureOldBundle;
	}
};

// The picture's script lays out path 1 and path 2, each with a point at
// (10, 20); a path numbered 0 is refused, its points still skipped. The
// nearest point ties: the path the scripts prefer (variable 12) wins.
TEST_F(AgosSimon1PathTest, TheNearestPathPointPrefersTheScriptsPathOnATie) {
	enum { vcClearPaths = 11, vcSetPath = 17, opPicture = 96, opGetPathPosn = 178, opLet = 42 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon1;
	VgaScript picture(AGOS::kGameTypeSimon1);
	picture.op(vcClearPaths);
	picture.op(vcSetPath).word(1).word(300).word(150).word(10).word(20).word(999);
	picture.op(vcSetPath).word(0).word(10).word(20).word(999);
	picture.op(vcSetPath).word(2).word(10).word(20).word(999);
	zone.images = { { 101, 0, picture.end().bytes() } };
	for (int preferred : { 0, 2 }) {
		Script code(AGOS::kGameTypeSimon1);
		code.op(opLet).byteArg(12).word((unsigned)preferred).op(opPicture).word(101).byteArg(4);
		code.op(opGetPathPosn).word(10).word(8).byteArg(1).byteArg(2);
		AGOS::AGOSEngine *e = run(zone, code.end());
		EXPECT_EQ(preferred ? 2 : 1, e->readVariable(1)) << "preferring " << preferred;
		EXPECT_EQ(preferred ? 0 : 1, e->readVariable(2)) << "preferring " << preferred;
	}
}

// The Puzzle Pack gives the path search's two variables as bytes, as the
// other games do: with no path laid out both get 0 and the next opcode
// reads on from the byte behind them. Read as words they run into the
// next opcode, which ends the game, so the run has a process of its own.
class AgosPuzzlePackPathDeathTest : public AgosLaterScriptTest {};

TEST_F(AgosPuzzlePackPathDeathTest, ThePathSearchTakesItsVariablesAsBytes) {
	enum { opPpLet = 42, opGetPathPosn = 178 };
	const int type = AGOS::kGameTypePuzzlePack;
	Script code(type);
	code.op(opPpLet).word(1).word(7).op(opPpLet).word(2).word(7);
	code.op(opGetPathPosn).word(10).word(8).byteArg(1).byteArg(2);
	code.op(opPpLet).word(3).word(33);
	EXPECT_EXIT(
		{
			AGOS::AGOSEngine *e = run(releaseRow(AGOS::kGameIdSwampy), code.end());
			const bool read = e->readVariable(1) == 0 && e->readVariable(2) == 0 && e->readVariable(3) == 33;
			std::exit(read ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// Simon 1 on CD: the speech text opcode plays its line through the mixer
// and shows its subtitle as the release and the settings say (the English
// release speaks without subtitles, the French one shows both). The
// subtitle is drawn on the screen as its text image holds it, a byte a
// pixel.
TEST(AgosSimon1SpeechTest, TheSpeechTextOpcodeSpeaksAndShowsItsSubtitleByTheSettings) {
	enum { opTextBox = 161, opTextMsg = 162, vcDraw = 10 };
	struct Case {
		const char *language;
		bool shown;
	} cases[] = { { "en", false }, { "fr", true } };
	for (const Case &c : cases) {
		TempGameDir dir("agos-simon1-speech");
		resetEngineEnvironment(dir.path());
		Common::ConfigManager::instance().set("language", c.language);
		Common::ConfigManager::instance().set("speech_mute", false);
		Common::ConfigManager::instance().set("subtitles", true);
		AGOS::AGOSGameDescription row = *simon1TalkieRow();
		row.desc.language = Common::parseLanguage(c.language);
		row.features |= AGOS::kFeatureOldBundle;
		TestSystem system;
		Audio::Mixer mixer;
		system.setMixer(&mixer);
		// Text location 2 is sprite 201, which draws text image 2; the
		// speaker's talk animation is sprite 203.
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeSimon1;
		zone.animations = { { 201, 0, VgaScript(AGOS::kGameTypeSimon1).op(vcDraw).word(2).word(0).word(0).word(0).word(0).end().bytes() },
			{ 203, 0, VgaScript(AGOS::kGameTypeSimon1).end().bytes() } };
		TextFontFile font;
		font.gameType = AGOS::kGameTypeSimon1;
		font.glyph = { 1, 15, 0, 0, 0, 0, 0 };
		dir.writeFile("0021.VGA", scriptsFile(zone));
		dir.writeFile("0022.VGA", textFontImages(font));
		std::vector<int16_t> tone(11025);
		for (size_t i = 0; i < tone.size(); i++)
			tone[i] = (i / 8) % 2 ? 9000 : -9000;
		dir.writeFile("SIMON.wav", soundFile({ wavSound(tone, 11025) }));
		Database db(AGOS::kGameTypeSimon1);
		db.strings = { "", "hello world" };
		db.item(2);
		Script code(AGOS::kGameTypeSimon1);
		code.op(opTextBox).byteArg(2).word(100).byteArg(50).word(150);
		code.op(opTextMsg).byteArg(2).byteArg(2).text(1).word(1).end();
		db.subroutines = { { 101, { Line(code) } } };
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
		ASSERT_NE(nullptr, e);
		EXPECT_TRUE(e->speech()) << c.language;
		EXPECT_EQ(c.shown, e->subtitles()) << c.language;
		e->loadZone(2);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(e->readGameDatabase(in)) << e->dataFault().c_str();
		e->runSubroutine(e->getSubroutineByID(101));
		EXPECT_TRUE(e->sound()->isVoiceActive()) << c.language;
		// The text image holds the letters in the text's colour.
		const byte colour = 2 * 3 + 192 + 1;
		const byte *pixels = e->zone(2).vgaFile2 + textImageOffset(font, 2);
		bool written = false;
		for (size_t i = 0; i < 150 * 10; i++)
			written |= pixels[i] == colour;
		EXPECT_EQ(c.shown, written) << c.language;
		// A few ticks later the sprite shows it on the screen as written.
		e->delay(300);
		int onScreen = 0;
		for (int y = 0; y < 200; y++)
			for (int x = 0; x < 320; x++)
				onScreen += system.screenPixel(x, y) == colour;
		EXPECT_EQ(c.shown, onScreen > 0) << c.language;
		if (c.shown) {
			EXPECT_EQ(10, onScreen) << "the ten letters of hello world";
		}
		e.reset();
		mixer.stopAll();
		system.setMixer(nullptr);
	}
}

} // namespace

namespace {

// The Feeble Files' inventory over zone 9: its arrows' sprites (21 up, 23
// down) raise the marks 2 and 1 the page turns wait for; sprites 25 to 36
// turn the pages. Hit areas 201 to 212 stand for pages 0 and 1. The engine
// keeps the row.
std::unique_ptr<AGOS::AGOSEngine> feebleInventory(TempGameDir &dir, TestSystem &system, AGOS::AGOSGameDescription &row) {
	enum { vcSetMark = 73 };
	resetEngineEnvironment(dir.path());
	row = *feebleRow();
	row.features |= AGOS::kFeatureOldBundle;
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeFeeble;
	VgaScript arrow(AGOS::kGameTypeFeeble);
	arrow.op(vcSetMark).byteArg(0).byteArg(2).op(vcSetMark).byteArg(0).byteArg(1);
	zone.animations = { { 21, 0, arrow.end().bytes() }, { 23, 0, arrow.bytes() } };
	for (uint16_t id = 25; id <= 36; id++)
		zone.animations.push_back({ id, 0, VgaScript(AGOS::kGameTypeFeeble).end().bytes() });
	dir.writeFile("0091.VGA", scriptsFile(zone));
	dir.writeFile("0092.VGA", imagesFile(zone));
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
	if (!e)
		return e;
	Database db(AGOS::kGameTypeFeeble);
	db.strings = { "" };
	db.item(2);
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	EXPECT_TRUE(e->readGameDatabase(in));
	for (unsigned id = 201; id <= 212; id++)
		e->addHitArea(id, 0, 0, 10, 10, 0, 0, nullptr);
	return e;
}

// The Feeble Files' inventory turns a page when its strip has moved 76
// rows past the page: the page's hit areas go, its sprite folds it away
// (sprite 31 for page 0) and the strip moves up a page. The arrow's own
// sprite (21) raises the marks the turn waits for.
TEST(AgosFeebleInventoryTest, TheUpArrowTurnsAPageAway) {
	TempGameDir dir("agos-feeble-pages");
	TestSystem system;
	AGOS::AGOSGameDescription row;
	std::unique_ptr<AGOS::AGOSEngine> e = feebleInventory(dir, system, row);
	ASSERT_NE(nullptr, e);
	e->writeVariable(31, 156);
	e->writeVariable(30, 80);
	e->inventoryUp(e->openWindow(0, 0, 100, 100, 0, 0, 0));
	EXPECT_EQ(104, e->readVariable(31));
	EXPECT_EQ(nullptr, e->findHitArea(201)) << "page 0's areas went";
	EXPECT_EQ(nullptr, e->findHitArea(206));
	EXPECT_NE(nullptr, e->findHitArea(207)) << "page 1's stay";
	EXPECT_TRUE(e->isSpriteLoaded(31, 9)) << "page 0 folds away";
	EXPECT_EQ((1 << 1) | (1 << 2), e->marks());
}

// The down arrow brings back a page the up arrow turned (sprite 25 + the
// page, the strip a page down), and folds the page 40 rows under the strip
// away (sprite 28 + the page after it, its hit areas gone).
TEST(AgosFeebleInventoryTest, TheDownArrowBringsATurnedPageBack) {
	struct Case {
		const char *what;
		bool turnedFirst;
		int strip, shown;
		int stripAfter;
		uint16_t sprite;
		bool firstPageGone;
	} cases[] = {
		{ "after a turn up", true, 156, 80, 156, 27, true },
		{ "a page under the strip", false, 144, 104, 144, 28, true },
		{ "no page to turn", false, 140, 104, 140, 0, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TempGameDir dir("agos-feeble-pages");
		TestSystem system;
		AGOS::AGOSGameDescription row;
		std::unique_ptr<AGOS::AGOSEngine> e = feebleInventory(dir, system, row);
		ASSERT_NE(nullptr, e);
		AGOS::WindowRecord *window = e->openWindow(0, 0, 100, 100, 0, 0, 0);
		e->writeVariable(31, (uint16_t)c.strip);
		e->writeVariable(30, (uint16_t)c.shown);
		if (c.turnedFirst)
			e->inventoryUp(window);
		e->inventoryDown(window);
		EXPECT_EQ(c.stripAfter, e->readVariable(31));
		for (uint16_t id = 25; id <= 30; id++) {
			EXPECT_EQ(id == c.sprite, e->isSpriteLoaded(id, 9)) << "sprite " << id;
		}
		EXPECT_EQ(c.firstPageGone, e->findHitArea(201) == nullptr);
		EXPECT_NE(nullptr, e->findHitArea(207)) << "page 1's stay";
	}
}

} // namespace

namespace {

// The Puzzle Pack's oops position: a restore without a saved one changes
// nothing; a saved one comes back (the board's picture, zone variable 999
// times 100 + 11, redrawn); one saved while a tile still moves is none.
TEST(AgosPuzzlePackTest, TheOopsPositionComesBackOnlyWhenItWasKept) {
	enum { opLet = 42, opRestoreOops = 32, opSaveOops = 173, vcDelay = 12 };
	struct Case {
		const char *name;
		bool save, tileMoving;
		int restored;
	} cases[] = { { "none kept", false, false, 9 }, { "kept", true, false, 7 }, { "kept while a tile moves", true, true, 9 } };
	for (const Case &c : cases) {
		TempGameDir dir("agos-oops");
		resetEngineEnvironment(dir.path());
		AGOS::AGOSGameDescription row = *releaseRow(AGOS::kGameIdJumble);
		row.features |= AGOS::kFeatureOldBundle;
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypePuzzlePack;
		zone.images = { { 111, 0, VgaScript(AGOS::kGameTypePuzzlePack).end().bytes() } };
		VgaScript tile(AGOS::kGameTypePuzzlePack);
		tile.op(vcDelay).byteArg(100);
		zone.animations = { { 150, 0, tile.end().bytes() } };
		dir.writeFile("0011.VGA", scriptsFile(zone));
		dir.writeFile("0012.VGA", imagesFile(zone));
		TestSystem system;
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
		ASSERT_NE(nullptr, e);
		Database db(AGOS::kGameTypePuzzlePack);
		db.strings = { "" };
		db.item(2);
		Script code(AGOS::kGameTypePuzzlePack);
		code.op(opLet).word(999).word(1).op(opLet).word(5).word(7);
		if (c.save)
			code.op(opSaveOops);
		code.op(opLet).word(5).word(9).op(opRestoreOops).item(2).item(2).end();
		db.subroutines = { { 101, { Line(code) } } };
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(e->readGameDatabase(in)) << e->dataFault().c_str();
		if (c.tileMoving) {
			e->animate(4, 1, 150, 0, 0, 0);
			e->processVgaEvents();
		}
		e->runSubroutine(e->getSubroutineByID(101));
		EXPECT_EQ(c.restored, e->readVariable(5)) << c.name;
	}
}

} // namespace

namespace {

// The Puzzle Pack's fast fade-in with bit 100 lays out the board: a sprite
// for every cell of both layers whose tile variable names an image.
TEST(AgosPuzzlePackTest, TheFadeInLaysOutTheBoardsTiles) {
	enum { vcFastFadeIn = 63 };
	TempGameDir dir("agos-board");
	resetEngineEnvironment(dir.path());
	AGOS::AGOSGameDescription row = *releaseRow(AGOS::kGameIdJumble);
	row.features |= AGOS::kFeatureOldBundle;
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypePuzzlePack;
	VgaScript fade(AGOS::kGameTypePuzzlePack);
	fade.op(vcFastFadeIn);
	zone.images = { { 101, 0, fade.end().bytes() } };
	dir.writeFile("0011.VGA", scriptsFile(zone));
	dir.writeFile("0012.VGA", imagesFile(zone));
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
	ASSERT_NE(nullptr, e);
	e->writeVariable(999, 1);
	e->writeVariable(1000 + 25, 150);
	e->writeVariable(1300 + 7, 160);
	e->writeVariable(1000 + 3, 99);
	e->changeBitFlag(100, 1);
	e->setImage(101, true);
	struct Tile {
		uint16_t id;
		int16_t image, x, y;
	} tiles[] = { { 1025, 150, 5 * 32, 32 }, { 1307, 160, 7 * 32, 0 } };
	ASSERT_EQ(2u, e->vgaSpriteCount()) << "image 99 is an empty cell";
	for (const Tile &t : tiles) {
		const AGOS::VgaSprite *s = e->vgaSprites();
		while (s->id && s->id != t.id)
			s++;
		ASSERT_EQ(t.id, s->id);
		EXPECT_EQ(t.image, s->image) << t.id;
		EXPECT_EQ(t.x, s->x) << t.id;
		EXPECT_EQ(t.y, s->y) << t.id;
		EXPECT_EQ(4, s->priority) << t.id;
		EXPECT_EQ(1, s->zoneNum) << t.id;
	}
}

} // namespace

namespace {

// Elvira 2's VGA operations on a picture's script: the bit tests skip or
// run the instruction after them, the EGA test always skips it, and a
// palette slot takes 16 colours of the zone's palette.
TEST(AgosElvira2VgaTest, BitTestsSkipAndPaletteSlotsFill) {
	enum { vcSetVar = 39, vcIfBitSet = 43, vcIfBitClear = 44, vcPaletteSlot1 = 46, vcSetBit = 49, vcIfEga = 59 };
	TempGameDir dir("agos-e2-vga");
	resetEngineEnvironment(dir.path());
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira2;
	zone.palettes = { { 0x000, 0x700, 0x070 } };
	VgaScript s(AGOS::kGameTypeElvira2);
	s.op(vcSetBit).word(5).op(vcIfBitSet).word(5).op(vcSetVar).word(1).word(11);
	s.op(vcIfBitClear).word(5).op(vcSetVar).word(2).word(22);
	s.op(vcIfEga).op(vcSetVar).word(3).word(33);
	s.op(vcPaletteSlot1).word(0);
	zone.images = { { 101, 0, s.end().bytes() } };
	dir.writeFile("011.VGA", scriptsFile(zone));
	dir.writeFile("012.VGA", imagesFile(zone));
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira2Row());
	ASSERT_NE(nullptr, e);
	e->setImage(101, true);
	EXPECT_EQ(11, e->readVariable(1));
	EXPECT_EQ(0, e->readVariable(2)) << "skipped: the bit is set";
	EXPECT_EQ(0, e->readVariable(3)) << "skipped always";
	EXPECT_EQ(1, e->testBitFlag(5));
	// Entry 17 is the palette's second colour, 0x700: red 7 times 32.
	EXPECT_EQ(224, e->displayPalette()[17 * 4 + 0]);
	EXPECT_EQ(0, e->displayPalette()[17 * 4 + 1]);
	EXPECT_EQ(224, e->displayPalette()[18 * 4 + 1]);
}

} // namespace

namespace {

// Simon's pause ends the game on the yes-letter of the game's language in
// either case, and resumes on "n". On a smartphone-class handheld Enter
// ends it too and any other key resumes; elsewhere Enter is no answer.
TEST(AgosSimon1PauseTest, ThePauseAnswersInTheGamesLanguage) {
	struct Case {
		const char *language;
		int key;
		bool smartphone, ends;
	} cases[] = {
		{ "it", 'S', false, true }, { "it", 's', false, true }, { "it", 'y', false, false }, { "de", 'j', false, true },
		{ "en", 'N', false, false }, { "en", 13, false, false }, { "en", 13, true, true }, { "en", 'x', true, false },
		{ "de", 'J', true, true },
	};
	for (const Case &c : cases) {
		resetEngineEnvironment();
		Common::ConfigManager::instance().set("language", c.language);
		AGOS::AGOSGameDescription row = *simon1Row();
		row.desc.language = Common::parseLanguage(c.language);
		TestSystem system;
		system.setFeatureState(OSystem::kFeatureSmartphoneDevice, c.smartphone);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
		ASSERT_NE(nullptr, e);
		// The key, then (when it did not answer) "n", a wait apart.
		std::vector<int> keys = { c.key, 'n' };
		size_t next = 0;
		system.setDelayHook([&](uint) {
			if (next < keys.size()) {
				system.pushEvent(TestSystem::keyDown(keys[next], (uint16)keys[next]));
				next++;
			}
		});
		e->os1_pauseGame();
		system.setDelayHook(nullptr);
		EXPECT_EQ(c.ends, e->quitRequested()) << c.language << " " << c.key << " " << c.smartphone;
		// The handheld's keyboard shows for the answer and goes once the game resumes.
		EXPECT_EQ(c.ends, system.getFeatureState(OSystem::kFeatureVirtualKeyboard)) << c.language << " " << c.key;
	}
}

} // namespace

namespace {

// Waxworks' pictures kept raw in its images file: picture 2 is block 1's
// 144 x 177 panel at (88, 23), picture 5 block 4's strip of 208 x 17 at
// (56, 157); a number past 6 is no picture.
TEST(AgosWaxworksVgaTest, ThePicturesComeFromTheirBlocks) {
	enum { vcShowPicture = 61 };
	TempGameDir dir("agos-ww-pictures");
	resetEngineEnvironment(dir.path());
	std::vector<uint8_t> images(64800 + 26288 * 5, 0);
	for (unsigned block = 0; block < 5; block++)
		for (unsigned i = 0; i < 144 * 177; i++)
			images[64800 + 26288 * block + 800 + i] = (uint8_t)(10 + block);
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeWaxworks;
	VgaScript s(AGOS::kGameTypeWaxworks);
	s.op(vcShowPicture).word(2).op(vcShowPicture).word(5).op(vcShowPicture).word(9);
	zone.images = { { 101, 0, s.end().bytes() } };
	dir.writeFile("011.VGA", scriptsFile(zone));
	dir.writeFile("012.VGA", images);
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, waxworksRow());
	ASSERT_NE(nullptr, e);
	e->setImage(101, true);
	const byte *front = e->frontBuffer();
	EXPECT_EQ(11, front[23 * 320 + 88]) << "block 1's panel";
	EXPECT_EQ(11, front[(23 + 176) * 320 + 88 + 143]);
	EXPECT_EQ(0, front[23 * 320 + 87]);
	EXPECT_EQ(14, front[157 * 320 + 56]) << "block 4's strip over the panel";
	EXPECT_EQ(14, front[(157 + 16) * 320 + 56 + 207]);
}

// A picture put into the front buffer by a sprite script reaches the
// screen with the next frame, though no sprite changed.
TEST(AgosWaxworksVgaTest, APictureReachesTheScreenWithTheNextFrame) {
	enum { vcShowPicture = 61 };
	TempGameDir dir("agos-ww-picture-shown");
	resetEngineEnvironment(dir.path());
	std::vector<uint8_t> images(64800 + 26288 * 2, 0);
	for (unsigned i = 0; i < 144 * 177; i++)
		images[64800 + 26288 + 800 + i] = 11;
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeWaxworks;
	VgaScript s(AGOS::kGameTypeWaxworks);
	zone.images = { { 101, 0, s.op(vcShowPicture).word(2).end().bytes() } };
	dir.writeFile("011.VGA", scriptsFile(zone));
	dir.writeFile("012.VGA", images);
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, waxworksRow());
	ASSERT_NE(nullptr, e);
	e->composeFrame();
	e->timerTick();
	e->setImage(101, true);
	ASSERT_EQ(11, e->frontBuffer()[23 * 320 + 88]);
	e->composeFrame();
	e->timerTick();
	EXPECT_EQ(11, system.screenPixel(88, 23)) << "block 1's panel on the screen";
}

} // namespace
