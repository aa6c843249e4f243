// The handlers of Elvira 2 and Waxworks that later games keep, run from the
// games' own code over a small world: class loops, the two bit arrays,
// doors, object values, the item store and the text boxes.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/intern.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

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

// Waxworks' long texts: without speech two operands, and a box past the
// game's ten is ignored, so the code after both still runs.
TEST_F(AgosLaterScriptTest, LongTextsPastTheBoxesAreIgnored) {
	const int type = AGOS::kGameTypeWaxworks;
	AGOS::AGOSEngine *e = run(waxworksRow(), Script(type).op(opSetLongText).byteArg(12).text(1)
		.op(opBoxLongText).byteArg(12).op(opLet).byteArg(1).word(5).end());
	EXPECT_EQ(5, e->readVariable(1));
}

} // namespace
