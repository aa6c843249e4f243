/*
 * Checks how the engine turns QUEEN.JAS and QUEEN2.JAS into tables and texts, and how it refuses
 * files it cannot use. Most tests start an engine on game files that are either the fixture's own
 * or written for the case, then query the Logic object that engine holds. Bad indexes and damaged
 * tables are expected to end the process, so those calls run as death tests. The room tables are
 * read straight from a byte buffer through LogicProbe, and the StateWord test needs no engine, as
 * it works on plain 16-bit values.
 */
#include <gtest/gtest.h>

#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/structs.h"
#include "test/engines/queen/fixture.h"

#include <unistd.h>

#include <memory>
#include <string>

using namespace QueenFixture;
using Queen::Logic;
using Queen::StateWord;

namespace {

// Reaches the reading steps that the engine cannot reach yet.
class LogicProbe : public Queen::LogicGame {
public:
	explicit LogicProbe(Queen::QueenEngine *vm) : Queen::LogicGame(vm) {}
	using Logic::readRoomTables;
};

class QueenLogicTest : public QueenTestBase {
protected:
	// The new engine is started before reset() deletes the previous one, so two exist for a
	// moment. Fetch the Logic pointer again after each reset of _engine.
	Logic *logic(const char *version = "PEM10") {
		_engine.reset(startEngine(version));
		return _engine->logic();
	}
	std::unique_ptr<Queen::QueenEngine> _engine;
};

TEST_F(QueenLogicTest, TablesOfTheLogicFile) {
	Logic *l = logic();
	EXPECT_EQ(2, l->numRooms());
	EXPECT_EQ(3, l->numObjects());
	// An entry holds the number of the object before the room's first one: room 1 starts after 0
	// and has objects 1 and 2, room 2 starts after 2 and has object 3. The extra entry behind the
	// last room lets the same subtraction work there too.
	EXPECT_EQ(0, l->roomData(1));
	EXPECT_EQ(2, l->roomData(2));
	EXPECT_EQ(3, l->roomData(3));  // the last room ends at the last object
	EXPECT_EQ(7, l->roomSound(1));
	EXPECT_EQ(8, l->roomSound(2));

	const Queen::ObjectData *o = l->objectData(1);
	EXPECT_EQ(1, o->name);
	EXPECT_EQ(10, o->x);
	EXPECT_EQ(20, o->y);
	EXPECT_EQ(1, o->room);
	// Names can be negative, so the sign has to survive the reading of the 16-bit word.
	EXPECT_EQ(-2, l->objectData(2)->name);
	EXPECT_EQ(5001, l->objectData(3)->image);
	// Objects count from 1; record 0 still exists and is blank.
	EXPECT_EQ(0, l->objectData(0)->name);

	EXPECT_EQ(1, l->numItems());
	EXPECT_EQ(-1, l->itemData(1)->name);
	EXPECT_EQ(3, l->itemData(1)->frame);
	EXPECT_EQ(1, l->numGraphics());
	EXPECT_EQ(5, l->graphicData(1)->x);
	EXPECT_EQ(10, l->graphicData(1)->speed);
	EXPECT_EQ(100, l->joeScale());
	// The introduction sets this slot to 1 once it has played, so a new game has to start with 0.
	EXPECT_EQ(0, l->gameState(117));
}

TEST_F(QueenLogicTest, TextsBySection) {
	Logic *l = logic();
	EXPECT_STREQ("A plain door", l->objectDescriptionText(1).c_str());
	EXPECT_STREQ("Door", l->objectNameText(1).c_str());
	EXPECT_STREQ("Lamp", l->objectNameText(2).c_str());
	EXPECT_STREQ("ROOM2", l->roomNameText(2).c_str());
	// Verb 0 is a valid index with an empty text, unlike number 0 of the object and room texts,
	// which is refused.
	EXPECT_STREQ("", l->verbText(0).c_str());
	EXPECT_STREQ("Open", l->verbText(1).c_str());
	EXPECT_STREQ("Look at", l->verbText(9).c_str());
	EXPECT_STREQ("Response 1", l->joeResponseText(1).c_str());
	EXPECT_STREQ("Response 40", l->joeResponseText(40).c_str());

	// Each call lies just outside its range, and the message is the text of the failing assertion,
	// so rewording an assertion breaks its case. newRoom() has no lower bound in its message
	// because 0 is a legal value there.
	struct Case {
		std::function<void()> call;
		const char *message;
	} const cases[] = {
		{ [&] { l->objectNameText(3); }, "objNum >= 1 && objNum <= _numNames" },
		{ [&] { l->objectDescriptionText(0); }, "objNum >= 1 && objNum <= _numDescriptions" },
		{ [&] { l->roomNameText(3); }, "roomNum >= 1 && roomNum <= _numRooms" },
		{ [&] { l->verbText(13); }, "v >= 0 && v <= 12" },
		{ [&] { l->joeResponseText(41); }, "i >= 1 && i <= JOE_RESPONSE_MAX" },
		{ [&] { l->actorNameText(1); }, "num >= 1 && num <= _numAName" },
		{ [&] { l->gameState(211); }, "index >= 0 && index < GAME_STATE_COUNT" },
		{ [&] { l->currentRoom(3); }, "room >= 1 && room <= _numRooms" },
		{ [&] { l->newRoom(3); }, "room <= _numRooms" },
	};
	for (const Case &c : cases)
		EXPECT_DEATH(c.call(), c.message);
}

TEST_F(QueenLogicTest, GameStateSlots) {
	Logic *l = logic();
	// 210 is the last slot, as 211 is refused above; the negative value shows that slots are
	// signed.
	l->gameState(210, -7);
	EXPECT_EQ(-7, l->gameState(210));
	l->gameState(0, 3);
	EXPECT_EQ(3, l->gameState(0));
}

TEST_F(QueenLogicTest, GermanTextsMendOneLine) {
	// With 280 descriptions, line 295 is the twelfth verb name.
	struct Case {
		const char *version;
		const char *verb12;
	} const cases[] = {
		{ "PGM10", "Es bringt nicht viel, das festzubinden." },
		{ "PFM10", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		// Both files are built for 280 descriptions: a count that differed between them would
		// shift every later text to another line.
		_game.writeRebuilt(c.version, { { "QUEEN.JAS", jasFile(c.version, kJasVersionOffset, 280) }, { "QUEEN2.JAS", textFile(280) } });
		_engine.reset(startEngineOnWrittenGame());
		EXPECT_STREQ(c.verb12, _engine->logic()->verbText(12).c_str());
		EXPECT_STREQ("Walk to", _engine->logic()->verbText(10).c_str());
	}
}

TEST_F(QueenLogicTest, ACutShortLogicFileLeavesEmptyTables) {
	// The Amiga release has no version id to pad the file out to.
	ByteWriter jas;
	// The header announces two rooms and three objects, but only one word of object data follows,
	// where three records of 16 bytes need 48 bytes.
	jas.fill(0, 20).be16(2).be16(2).be16(3).be16(1).be16(1);  // objects cut short
	_game.writeRebuilt("aEM10", { { "QUEEN.JAS", jas.bytes() }, { "QUEEN2.JAS", textFile() } });
	_engine.reset(startEngineOnWrittenGame());
	Logic *l = _engine->logic();
	EXPECT_FALSE(l->tablesComplete());
	// The counts fall back to 0 although the header said 3, so loops over the tables find nothing
	// to visit.
	EXPECT_EQ(0, l->numObjects());
	EXPECT_EQ(0, l->numItems());
	EXPECT_DEATH(l->objectData(1), "_objectData");
}

TEST_F(QueenLogicTest, DamagedTablesAreRefusedAtStart) {
	ByteWriter cutShort;
	cutShort.fill(0, 20).be16(2).be16(2).be16(3).be16(1).be16(1);
	ByteWriter random;
	// A fixed seed gives the same bytes on every run. The bytes come from bits 16 to 23 because
	// the low bits of such a generator repeat after a short period.
	uint32 seed = 12345;
	for (int i = 0; i < 4000; ++i) {
		seed = seed * 1103515245 + 12345;
		random.u8((byte)(seed >> 16));
	}
	struct Case {
		const char *what;
		std::vector<byte> jas;
	} const cases[] = {
		{ "cut short", cutShort.bytes() },
		{ "random bytes", random.bytes() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The Amiga release has no version id to pad the file out to.
		_game.writeRebuilt("aEM10", { { "QUEEN.JAS", c.jas }, { "QUEEN2.JAS", textFile() } });
		// Starting succeeds even on damaged tables; the refusal comes from go(). The death test
		// runs its statement in a child process, so the alarm cannot hit the test program, and a
		// death by alarm fails the case for want of the message.
		_engine.reset(startEngineOnWrittenGame());
		// Without the check the game ran on for ever: the alarm ends it.
		EXPECT_DEATH({
			alarm(10);
			_engine->go();
		}, "QUEEN.JAS has damaged tables");
	}
}

TEST_F(QueenLogicTest, TablesOf65535RecordsAreRefused) {
	// The data for every record is there; the engine's loops over a table
	// could never pass its 65535th number.
	struct Case {
		const char *what;
		unsigned rooms, objects, items;
		// Bytes needed by the large table: 4 for a room, 16 for an object, 10 for an item. With
		// that much data present, a refusal can only come from the count.
		size_t tableBytes;
	} const cases[] = {
		{ "rooms", 0xFFFF, 0, 0, 4 * 0x10000 },
		{ "objects", 1, 0xFFFF, 0, 16 * 0xFFFF },
		{ "items", 1, 0, 0xFFFF, 10 * 0xFFFF },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ByteWriter jas;
		jas.fill(0, 20).be16(c.rooms).be16(0).be16(c.objects).be16(0);
		// The item count lies behind the room tables, so it is written here only when it matters;
		// otherwise the zeros that follow supply a count of 0.
		if (c.items)
			jas.be16(0).be16(0).be16(0).be16(c.items);  // room data, room sound, items
		jas.fill(0, c.tableBytes + 64);
		// The Amiga release has no version id to pad the file out to.
		_game.writeRebuilt("aEM10", { { "QUEEN.JAS", jas.bytes() }, { "QUEEN2.JAS", textFile() } });
		_engine.reset(startEngineOnWrittenGame());
		Logic *l = _engine->logic();
		EXPECT_FALSE(l->tablesComplete());
		EXPECT_EQ(0, l->numObjects());
		EXPECT_EQ(0, l->numItems());
	}
}

TEST_F(QueenLogicTest, RoomTablesAfterTheCommands) {
	_engine.reset(startEngine());
	// A second Logic beside the engine's own, so reading room tables into it leaves the engine's
	// state alone.
	LogicProbe probe(_engine.get());
	ByteWriter w;
	w.be16(3);                                   // entry object: object 3, in room 2
	w.be16(1).be16(2).be16(44);                  // one furniture
	w.be16(1).be16(0).be16(0).be16(0);           // one actor, no texts
	w.be16(2).be16(1).be16(0).be16(5).be16(6).be16(7).be16(8).be16(9).be16(10).be16(0).be16(3).be16(0);
	// Record 0 is stored in addition to the count, so its three words follow even a count of 0.
	w.be16(0).be16(11).be16(12).be16(13);        // no animations but record 0
	w.tag("PEM10");
	Queen::TableReader r(w.data(), (uint32)w.size());
	ASSERT_TRUE(probe.readRoomTables(r));
	// The room is taken from entry object 3, and the entry object itself is back at 0 afterwards.
	EXPECT_EQ(2, probe.currentRoom());
	EXPECT_EQ(0, probe.entryObj());
	EXPECT_EQ(44, probe.furnitureData(1)->graphic);
	EXPECT_EQ(15, probe.actorData(1)->bankNum);  // no bank file of its own
	EXPECT_EQ(10, probe.actorData(1)->y);
	EXPECT_EQ(11, probe.graphicAnim(0)->keyFrame);
	EXPECT_EQ(13, probe.graphicAnim(0)->speed);

	// Cut inside the actors.
	Queen::TableReader cut(w.data(), 20);
	// A fresh probe, since the first already holds an actor. The 20 bytes cover 2 for the entry
	// object, 6 for the furniture and 8 for the actor counts, which leaves 4 of the actor record's
	// 24.
	LogicProbe other(_engine.get());
	EXPECT_FALSE(other.readRoomTables(cut));
	// The count read from the data was 1; a failed read must not leave it standing.
	EXPECT_EQ(0, other.numActors());
}

// Bits 0-1 hold the grab pose, 2-3 the facing, 4-7 the verb code, and 8, 9 and 10 the three flags,
// which are inverted: a clear bit reads as 1. The third case is 0x01EA: pose 2, facing code 2 read
// as 1, verb code 14 read as 7, and bit 8 set, so not on. Code 5 stands for no verb and reads as
// 0.
TEST(QueenStateWordTest, Fields) {
	struct Case {
		uint16 state;
		uint16 grab, facing;
		int verb, on, mute, second;
	} const cases[] = {
		{ 0x0000, 0, 4, 0, 1, 1, 1 },
		{ 0x0001 | (1 << 2) | (1 << 4), 1, 2, 1, 1, 1, 1 },
		{ 0x0002 | (2 << 2) | (14 << 4) | (1 << 8), 2, 1, 7, 0, 1, 1 },
		{ 0x0003 | (3 << 2) | (6 << 4) | (1 << 9) | (1 << 10), 3, 3, 9, 1, 0, 0 },
		{ 5 << 4, 0, 4, 0, 1, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		EXPECT_EQ(c.grab, StateWord::grabPose(c.state));
		EXPECT_EQ(c.facing, StateWord::facing(c.state));
		EXPECT_EQ(c.verb, StateWord::defaultVerb(c.state));
		EXPECT_EQ(c.on, StateWord::isOn(c.state));
		EXPECT_EQ(c.mute, StateWord::isMute(c.state));
		EXPECT_EQ(c.second, StateWord::usesSecondSubject(c.state));
	}
	const int verbs[] = { 1, 2, 3, 5, 6, 7, 8, 9 };
	for (int v : verbs) {
		// The verb field starts empty and all bits around it up to bit 11 are set, so a setter
		// that touched its neighbours would show.
		uint16 state = 0x0F0F;
		StateWord::setDefaultVerb(state, v);
		EXPECT_EQ(v, StateWord::defaultVerb(state));
		EXPECT_EQ(0x0F0F & ~0xF0, state & ~0xF0);
	}
	// Verb 4 has no code: setting it clears the field, which takes 0x00F0 to 0.
	uint16 state = 0x00F0;
	StateWord::setDefaultVerb(state, 4);
	EXPECT_EQ(0, state);
	StateWord::setOn(state, 0);
	EXPECT_EQ(0, StateWord::isOn(state));
	// A value of 2 does not count as on; 1 does.
	StateWord::setOn(state, 2);
	EXPECT_EQ(0, StateWord::isOn(state));
	StateWord::setOn(state, 1);
	EXPECT_EQ(1, StateWord::isOn(state));
}

} // namespace
