// The game database: items with every kind of property record, the text
// block, the heap's charge, and damaged files that must fail with a reason.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace AGOSFixture;

namespace {

class AgosDatabaseTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	// The engine of the first release of that game type, the database read.
	AGOS::AGOSEngine *load(int gameId, const std::vector<uint8_t> &bytes) {
		_engine = makeEngine(&_system, releaseRow(gameId));
		if (!_engine)
			return nullptr;
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		_loaded = _engine->readGameDatabase(in);
		return _engine.get();
	}

	template<class T>
	T *property(AGOS::AGOSEngine *e, unsigned item, unsigned type) {
		return static_cast<T *>(e->findProperty(e->derefItem(item), type));
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
	bool _loaded = false;
};

TEST_F(AgosDatabaseTest, ElviraOneReadsItsItemsRecordsAndTexts) {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "cellar", "lamp", "" };
	ItemRecord &room = db.item(2);
	room.nameText = 0;
	room.child = 3;
	room.classBits = 0x8001;
	room.properties = { db.roomE1(70000, 2, 3), db.genExitE1({ 0, 4, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9 }) };
	ItemRecord &lamp = db.item(3);
	lamp.nameText = 1;
	lamp.adjective = 5;
	lamp.noun = 6;
	lamp.state = -2;
	lamp.parent = 2;
	lamp.next = 0;
	lamp.properties = { db.objectE1(1, 7, 8, 0x24), db.container(10, 1), db.chain(4),
		db.userFlags({ 1, 2, 3, 4, 5, 6, 7, 8 }, 2) };
	db.item(4).properties = { db.inherit(3) };

	AGOS::AGOSEngine *e = load(AGOS::kGameIdElvira1, db.bytes());
	ASSERT_TRUE(_loaded) << e->dataFault().c_str();
	EXPECT_EQ(5u, e->itemArraySize());
	EXPECT_EQ(5u, e->itemArrayInited());

	AGOS::Item *player = e->derefItem(1);
	ASSERT_NE(nullptr, player);
	EXPECT_EQ(10000, player->noun);
	EXPECT_EQ(65535, player->adjective);
	AGOS::PlayerProperty *p = property<AGOS::PlayerProperty>(e, 1, AGOS::kPlayerType);
	ASSERT_NE(nullptr, p);
	EXPECT_EQ(6000, p->carryFactor);
	EXPECT_EQ(1, p->value1);

	AGOS::Item *lampItem = e->derefItem(3);
	EXPECT_EQ(2, lampItem->parent);
	EXPECT_EQ(-2, lampItem->state);
	EXPECT_EQ(3, e->derefItem(2)->child);
	EXPECT_EQ(0x8001, e->derefItem(2)->classBits);
	EXPECT_STREQ("lamp", (const char *)e->fetchString(lampItem->nameText));

	AGOS::RoomPropertyE1 *r = property<AGOS::RoomPropertyE1>(e, 2, AGOS::kRoomType);
	ASSERT_NE(nullptr, r);
	EXPECT_EQ(70000 & 0xFFFF, r->values[0]);
	EXPECT_EQ(3, r->values[2]);
	AGOS::GenExitProperty *g = property<AGOS::GenExitProperty>(e, 2, AGOS::kGenExitType);
	ASSERT_NE(nullptr, g);
	EXPECT_EQ(0, g->targets[0]);
	EXPECT_EQ(4, g->targets[1]);

	AGOS::ObjectPropertyE1 *o = property<AGOS::ObjectPropertyE1>(e, 3, AGOS::kObjectType);
	ASSERT_NE(nullptr, o);
	EXPECT_EQ(7, o->containerSize);
	EXPECT_EQ(8, o->weight);
	EXPECT_EQ(0x24u, o->attributeBits);
	EXPECT_EQ(10, property<AGOS::ContainerProperty>(e, 3, AGOS::kContainerType)->capacity);
	EXPECT_EQ(4, property<AGOS::ChainProperty>(e, 3, AGOS::kChainType)->chainItem);
	EXPECT_EQ(8, e->readUserFlag(lampItem, 7));
	EXPECT_EQ(2u, e->readUserItem(lampItem, 0));
	// Item 4 has only its inherit record: the lamp's records stand in.
	EXPECT_EQ(o, e->findProperty(e->derefItem(4), AGOS::kObjectType));
}

TEST_F(AgosDatabaseTest, LaterGamesReadTheirRoomAndObjectLayouts) {
	struct Case {
		const char *name;
		int gameId;
		bool objectHasText;
		bool gridRecord;
	} cases[] = {
		{ "Elvira 2", AGOS::kGameIdElvira2, false, true },
		{ "Waxworks", AGOS::kGameIdWaxworks, true, false },
		{ "Simon 1", AGOS::kGameIdSimon1Dos, true, false },
		{ "Feeble Files", AGOS::kGameIdFeeble, true, false },
	};
	for (const Case &c : cases) {
		const int type = releaseRow(c.gameId)->gameType;
		Database db(type);
		db.strings = { "a", "b" };
		// Exit states 1, 0, 3, 0, 0, 2: three destinations, in direction order.
		// Type 4 holds a room grid in Elvira 2 and nothing in the later games.
		db.item(2).properties = { db.room(9, { 3, 0, 4, 0, 0, 2 }, { 1, 0, 3, 0, 0, 2 }),
			c.gridRecord ? db.superRoom(5, 0, 3, 2, {}) : PropertyRecord{ 4, {} } };
		db.item(3).properties = { db.object(0x1, { 0x12345 }, 1) };
		db.item(4).properties = { db.object(0x16, { 11, 22, 33 }, 1), db.room(1, {}) };
		AGOS::AGOSEngine *e = load(c.gameId, db.bytes());
		ASSERT_TRUE(_loaded) << c.name << ": " << e->dataFault().c_str();

		AGOS::RoomProperty *room = property<AGOS::RoomProperty>(e, 2, AGOS::kRoomType);
		ASSERT_NE(nullptr, room) << c.name;
		EXPECT_EQ(9, room->roomValue) << c.name;
		EXPECT_EQ(1 | 3 << 4 | 2 << 10, room->exitStates) << c.name;
		EXPECT_EQ(3, room->exits[0]) << c.name;
		EXPECT_EQ(4, room->exits[1]) << c.name;
		EXPECT_EQ(2, room->exits[2]) << c.name;
		EXPECT_EQ(0, property<AGOS::RoomProperty>(e, 4, AGOS::kRoomType)->exitStates) << c.name;

		AGOS::ItemProperty *grid = e->findProperty(e->derefItem(2), AGOS::kSuperRoomType);
		EXPECT_EQ(c.gridRecord, grid != nullptr) << c.name;
		if (grid) {
			EXPECT_EQ(3, static_cast<AGOS::SuperRoomProperty *>(grid)->gridHeight) << c.name;
			EXPECT_EQ(0u, static_cast<AGOS::SuperRoomProperty *>(grid)->exitCount) << c.name;
		}

		AGOS::ObjectProperty *first = property<AGOS::ObjectProperty>(e, 3, AGOS::kObjectType);
		ASSERT_NE(nullptr, first) << c.name;
		EXPECT_EQ(0x2345, first->params[0]) << c.name;
		EXPECT_EQ(c.objectHasText ? 1 : 0, first->nameText) << c.name;
		AGOS::ObjectProperty *sized = property<AGOS::ObjectProperty>(e, 4, AGOS::kObjectType);
		EXPECT_EQ(22, sized->params[AGOS::AGOSEngine::getObjectParamOffset(sized, 0x4)]) << c.name;
		EXPECT_EQ(22, e->itemWeight(e->derefItem(4))) << c.name;
		EXPECT_EQ(33, (int)e->getItemIcon(e->derefItem(4))) << c.name;
	}
}

TEST_F(AgosDatabaseTest, ExitsAndDoorsOfTheLaterRooms) {
	Database db(AGOS::kGameTypeSimon1);
	db.strings = { "" };
	// Room 2: east to 3 and down to 4; room 3 west back to 2; room 4 up to 5.
	db.item(2).properties = { db.room(0, { 0, 3, 0, 0, 0, 4 }) };
	db.item(3).properties = { db.room(0, { 0, 0, 0, 2 }) };
	db.item(4).properties = { db.room(0, { 0, 0, 0, 0, 5 }) };
	db.item(5).properties = { db.room(0, {}) };
	db.place(6, 2);
	AGOS::AGOSEngine *e = load(AGOS::kGameIdSimon1Dos, db.bytes());
	ASSERT_TRUE(_loaded) << e->dataFault().c_str();
	AGOS::Item *room = e->derefItem(2);
	EXPECT_EQ(4u, e->exitTargetOf(room, 5));
	EXPECT_EQ(3u, e->exitTargetOf(room, 1));
	// Closing east closes room 3's west side too; down leads to a room
	// whose up goes elsewhere, so its far side stays.
	e->setExitStateBothSides(room, 1, 2);
	EXPECT_EQ(2u, e->exitStateOf(room, 1));
	EXPECT_EQ(2u, e->exitStateOf(e->derefItem(3), 3));
	e->setExitStateBothSides(room, 5, 3);
	EXPECT_EQ(1u, e->exitStateOf(e->derefItem(4), 4));
	// Item 6 walks: east is closed now, down is locked, nowhere to go.
	e->moveDirection(e->derefItem(6), 1);
	EXPECT_EQ(2, e->derefItem(6)->parent);
	e->setExitStateBothSides(room, 5, 1);
	e->moveDirection(e->derefItem(6), 5);
	EXPECT_EQ(4, e->derefItem(6)->parent);
}

// Elvira 1's exits lead to rooms or to doors standing in them: an open
// door (state 0) leads to the room it stands in, a closed or locked one
// is named in the window, and a missing exit is told as such. What the
// player reads is compared with the same text printed directly.
TEST_F(AgosDatabaseTest, Elvira1WalksThroughOpenDoorsAndNamesTheOthers) {
	enum { opMsg = 92, opDefWindow = 229, opWindow = 230 };
	struct Case {
		const char *what;
		int direction, doorState;
		unsigned room;
		const char *told;
	} cases[] = {
		{ "to a room", 0, 1, 3, nullptr },
		{ "through the open door", 1, 1, 5, nullptr },
		{ "no exit", 2, 1, 2, "You can't go that way.\n" },
		{ "a closed door", 3, 1, 2, "Gate is closed.\n" },
		{ "a locked door", 3, 2, 2, "Gate is locked.\n" },
		{ "the west door open", 3, 0, 7, nullptr },
	};
	auto game = [this](int doorState) {
		Database db(AGOS::kGameTypeElvira1);
		db.strings = { "", "Gate" };
		// Room 2: north room 3, east door 4 (open, in room 5), west door 6 (in room 7).
		db.item(2).properties = { db.roomE1(0, 0, 0), db.genExitE1({ 3, 4, 0, 6, 0, 0 }) };
		for (unsigned room : { 3u, 5u, 7u })
			db.item(room).properties = { db.roomE1(0, 0, 0) };
		db.place(4, 5);
		db.place(6, 7);
		for (unsigned door : { 4u, 6u }) {
			db.item(door).nameText = 1;
			db.item(door).properties = { db.objectE1(1, 0, 0, 0) };
		}
		db.item(6).state = (int16_t)doorState;
		// A window to print into; the first message goes to window 2.
		Script open(AGOS::kGameTypeElvira1);
		open.op(opDefWindow).word(2).word(20).word(100).word(10).word(2).word(0).word(1500);
		open.op(opWindow).word(2).op(opMsg).text(0);
		open.op(opDefWindow).word(1).word(1).word(16).word(30).word(3).word(0).word(1500);
		open.op(opWindow).word(1).end();
		db.subroutines = { { 101, { Line(open) } } };
		AGOS::AGOSEngine *e = load(AGOS::kGameIdElvira1, db.bytes());
		EXPECT_TRUE(_loaded) << e->dataFault().c_str();
		e->runSubroutine(e->getSubroutineByID(101));
		e->setItemParent(e->derefItem(1), e->derefItem(2));
		return e;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<byte> expected(320 * 200);
		AGOS::AGOSEngine *e = game(c.doorState);
		if (c.told)
			e->printMessageFormat("%s", c.told);
		memcpy(expected.data(), e->frontBuffer(), expected.size());
		e = game(c.doorState);
		e->moveDirection(e->derefItem(1), c.direction);
		EXPECT_EQ(c.room, e->derefItem(1)->parent);
		EXPECT_EQ(0, memcmp(expected.data(), e->frontBuffer(), expected.size())) << "the window's text";
	}
}

// Elvira 2's grid of rooms in one item, 3 wide, 2 high and 2 deep (rooms 1
// to 12): a door between two grid rooms is set on both sides, except
// across the grid's edges; walking inside the grid changes only the
// player's grid room, through open doors.
TEST_F(AgosDatabaseTest, Elvira2WalksInsideItsGridOfRoomsThroughOpenDoors) {
	Database db(AGOS::kGameTypeElvira2);
	db.strings = { "" };
	db.item(2).properties = { db.superRoom(0, 3, 2, 2, std::vector<unsigned>(12, 0)) };
	AGOS::AGOSEngine *e = load(AGOS::kGameIdElvira2, db.bytes());
	ASSERT_TRUE(_loaded) << e->dataFault().c_str();
	AGOS::Item *grid = e->derefItem(2);
	struct Case {
		int room, direction;
		int neighbour;  // 0: across an edge, nothing changes
	} cases[] = {
		{ 1, 1, 2 }, { 3, 1, 0 },     // east, but not from the east column
		{ 5, 3, 4 }, { 4, 3, 0 },     // west, but not from the west column
		{ 1, 2, 4 }, { 4, 2, 0 },     // south, but not from the last row
		{ 4, 0, 1 }, { 2, 0, 0 },     // north, but not from the first row
		{ 8, 4, 2 }, { 5, 4, 0 },     // up, but not from the top layer
		{ 6, 5, 12 }, { 7, 5, 0 },    // down, but not from the bottom layer
		{ 3, 0, 0 },                  // north of the first row's last room
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.direction));
		std::vector<unsigned> before;
		for (int n = 1; n <= 12; n++)
			before.push_back(e->gridExitStateOf(grid, n, c.direction) | e->gridExitStateOf(grid, n, e->oppositeDirection(c.direction)) << 2);
		e->setGridExitBothSides(grid, c.room, c.direction, 2);
		for (int n = 1; n <= 12; n++) {
			const unsigned now = e->gridExitStateOf(grid, n, c.direction) | e->gridExitStateOf(grid, n, e->oppositeDirection(c.direction)) << 2;
			unsigned want = before[n - 1];
			if (c.neighbour && n == c.room)
				want = (want & ~3u) | 2;
			if (c.neighbour && n == c.neighbour)
				want = (want & 3u) | 2 << 2;
			EXPECT_EQ(want, now) << "room " << n;
		}
		e->setGridExitBothSides(grid, c.room, c.direction, 0);
	}
	// The player walks from grid room 1 east through an open door, back
	// west, and not south through a closed one.
	e->setItemParent(e->derefItem(1), grid);
	e->setGridExitBothSides(grid, 1, 1, 1);
	e->setGridExitBothSides(grid, 1, 2, 2);
	e->setSuperRoomIndex(1);
	e->moveDirection(e->derefItem(1), 1);
	EXPECT_EQ(2, e->superRoomIndex());
	e->moveDirection(e->derefItem(1), 3);
	EXPECT_EQ(1, e->superRoomIndex());
	e->moveDirection(e->derefItem(1), 2);
	EXPECT_EQ(1, e->superRoomIndex());
	EXPECT_EQ(2, e->derefItem(1)->parent) << "the player stays in the grid's item";
}

// Grid rooms count from 1: a game starts with the player's grid room at
// the first, so a player put into a grid walks from there without a
// script naming the room first.
TEST_F(AgosDatabaseTest, Elvira2StartsThePlayerInTheFirstRoomOfAGrid) {
	Database db(AGOS::kGameTypeElvira2);
	db.strings = { "" };
	db.item(2).properties = { db.superRoom(0, 3, 2, 2, std::vector<unsigned>(12, 0)) };
	AGOS::AGOSEngine *e = load(AGOS::kGameIdElvira2, db.bytes());
	ASSERT_TRUE(_loaded) << e->dataFault().c_str();
	EXPECT_EQ(1, e->superRoomIndex());
	AGOS::Item *grid = e->derefItem(2);
	e->setItemParent(e->derefItem(1), grid);
	e->setGridExitBothSides(grid, 1, 1, 1);
	e->moveDirection(e->derefItem(1), 1);
	EXPECT_EQ(2, e->superRoomIndex());
}

TEST_F(AgosDatabaseTest, TheItemHeapIsChargedTheGamesOwnRecordSizes) {
	Database db(AGOS::kGameTypeElvira1);
	db.item(2);
	db.item(4).properties = { db.container(1, 0) };
	AGOS::AGOSEngine *e = load(AGOS::kGameIdElvira1, db.bytes());
	ASSERT_TRUE(_loaded) << e->dataFault().c_str();
	// Items 1 to 4 at 20 bytes, the player's record 24, its user flags 28,
	// the container 16.
	EXPECT_EQ(4u * 20 + 24 + 28 + 16, e->itemHeapUsed());
}

TEST_F(AgosDatabaseTest, DamagedDatabasesFailWithTheirReason) {
	Database good(AGOS::kGameTypeElvira1);
	good.strings = { "one", "two" };
	good.item(2).properties = { good.roomE1(1, 2, 3), good.userFlags({ 1 }) };
	good.place(3, 2);
	Script s(AGOS::kGameTypeElvira1);
	s.op(64).word(1).word(2).end();
	good.subroutines = { { 101, { Line(s) } } };
	const std::vector<uint8_t> bytes = good.bytes();

	struct Case {
		const char *name;
		std::vector<uint8_t> bytes;
		const char *fault;
		int gameId = AGOS::kGameIdElvira1;
	};
	std::vector<Case> cases;
	std::vector<uint8_t> version = bytes;
	version[7] = 127;
	cases.push_back({ "version", version, "allocGamePcVars: Not a runtime database" });
	std::vector<uint8_t> strings = bytes;
	strings[12] = 0x7F;
	cases.push_back({ "string count", strings, "allocGamePcVars: 2130706434 strings cannot fit the file" });
	std::vector<uint8_t> items = bytes;
	items[1] = 0x10;
	cases.push_back({ "item count", items, "allocGamePcVars: Out of memory for Item array" });
	Database heap(AGOS::kGameTypeElvira1);
	heap.extraItems = 4000;
	heap.strings = std::vector<std::string>(1, "");
	std::vector<uint8_t> heapBytes = heap.bytes();
	heapBytes.resize(heapBytes.size() + 4000, 0);
	cases.push_back({ "item heap", heapBytes, "allocateItem: Itemheap overflow" });
	Database badType(AGOS::kGameTypeElvira1);
	badType.item(2).properties = { { 5, {} } };
	cases.push_back({ "property type", badType.bytes(), "readItemChildren: invalid type 5" });
	Database grid(AGOS::kGameTypeElvira2);
	grid.item(2).properties = { grid.superRoom(1, 1000, 1000, 1000, {}) };
	cases.push_back({ "grid", grid.bytes(), "readItemChildren: a room grid of 1000000000 exits cannot fit the file",
		AGOS::kGameIdElvira2 });

	Database orphan(AGOS::kGameTypeElvira1);
	orphan.item(3).parent = 2;
	cases.push_back({ "parent without the child", orphan.bytes(), "readGameDatabase: item 3 is not among the children of item 2" });
	Database loop(AGOS::kGameTypeElvira1);
	loop.place(3, 2);
	loop.item(3).next = 3;
	cases.push_back({ "sibling loop", loop.bytes(), "readGameDatabase: item 3 does not belong among the children of item 2" });

	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = load(c.gameId, c.bytes);
		EXPECT_FALSE(_loaded) << c.name;
		EXPECT_STREQ(c.fault, e->dataFault().c_str()) << c.name;
	}

	// Cut anywhere, the file fails with a reason instead of reading past its end.
	for (size_t cut = 0; cut < bytes.size(); cut++) {
		AGOS::AGOSEngine *e = load(AGOS::kGameIdElvira1, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
		EXPECT_FALSE(_loaded) << cut;
		EXPECT_FALSE(e->dataFault().empty()) << cut;
	}
	load(AGOS::kGameIdElvira1, bytes);
	EXPECT_TRUE(_loaded);
}

TEST_F(AgosDatabaseTest, ItemReferencesBeyondTheItemsAreDropped) {
	Database db(AGOS::kGameTypeElvira1);
	db.item(2).parent = 3;
	db.item(3).child = 2;
	db.item(3).next = 40;
	AGOS::AGOSEngine *e = load(AGOS::kGameIdElvira1, db.bytes());
	ASSERT_TRUE(_loaded);
	EXPECT_EQ(3, e->derefItem(2)->parent);
	EXPECT_EQ(0, e->derefItem(3)->next);
	EXPECT_EQ(nullptr, e->derefItem(0));
	EXPECT_EQ(nullptr, e->derefItem(4));
}

// The same for the table files that the table lists name: a table file
// outside the game's folders is never opened, though it is there.
TEST_F(AgosDatabaseTest, ATableFileOutsideTheGamesFoldersIsNotRead) {
	for (bool extra : { false, true }) {
		SCOPED_TRACE(extra ? "xtbllist" : "tbllist");
		ReleaseFiles game(waxworksRow());
		game.database.strings = { "" };
		game.database.item(2);
		(extra ? game.extraTableNames : game.tableNames) = { { "../FARTABLE", { { 300, 300 } } } };
		TempGameDir dir("agos-tables");
		const std::string beside = dir.path().substr(0, dir.path().rfind('/')) + "/FARTABLE";
		const std::vector<uint8_t> table = tableFile(AGOS::kGameTypeWaxworks, { { 300, { Line(Script(AGOS::kGameTypeWaxworks).end()) } } });
		FILE *f = fopen(beside.c_str(), "wb");
		ASSERT_NE(nullptr, f);
		fwrite(table.data(), 1, table.size(), f);
		fclose(f);
		_engine = loadRelease(&_system, game, dir);
		ASSERT_NE(nullptr, _engine);
		EXPECT_DEATH(_engine->getSubroutineByID(300), "openTablesFile: '../FARTABLE' names a file outside the game's folders");
		_engine.reset();
		remove(beside.c_str());
	}
}

// Simon 1 on Windows reads the effects file named after each table file
// from the bundle; a listed name that leads outside the game's folders
// stops there.
TEST_F(AgosDatabaseTest, ATableNameLeadingOutsideTheFoldersNamesNoEffectsFile) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdSimon1Talkie, Common::kPlatformWindows);
	ASSERT_NE(nullptr, row);
	ReleaseFiles game(row);
	game.database.strings = { "" };
	game.database.item(2);
	game.tableNames = { { "TABLES02/../../FAR", { { 300, 300 } } } };
	// Table file 2 is bundle resource 394 + 2 - 1.
	const std::vector<uint8_t> table = tableFile(AGOS::kGameTypeSimon1, { { 300, { Line(Script(AGOS::kGameTypeSimon1).end()) } } });
	game.extraFiles["simon.gme"] = bundleFile({ { 395, table } }, 397);
	TempGameDir dir("agos-effects");
	_engine = loadRelease(&_system, game, dir);
	ASSERT_NE(nullptr, _engine);
	EXPECT_DEATH(_engine->getSubroutineByID(300), "loadTableEffects: 'SFXXXX02/../../FAR' names a file outside the game's folders");
	_engine.reset();
}

// The list of rooms files is the game's data: a name in it that goes up out
// of the game's folders is never opened, though the file is there.
TEST_F(AgosDatabaseTest, ARoomsFileOutsideTheGamesFoldersIsNotRead) {
	ReleaseFiles game(waxworksRow());
	game.database.strings = { "" };
	game.database.item(4);
	game.database.item(3).properties = { game.database.room(0, {}) };
	game.database.extraItems = 4;
	ItemRecord hall;
	hall.properties = { game.database.room(0, {}) };
	game.extraFiles["roomslst"] = tableNameList({ { "../FARROOMS", { { 3, 3 } } } });
	TempGameDir dir("agos-rooms");
	for (const auto &file : game.files())
		dir.writeFile(file.first, file.second);
	const std::string beside = dir.path().substr(0, dir.path().rfind('/')) + "/FARROOMS";
	const std::vector<uint8_t> rooms = roomsFile(AGOS::kGameTypeWaxworks, { { 5, hall } });
	FILE *f = fopen(beside.c_str(), "wb");
	ASSERT_NE(nullptr, f);
	fwrite(rooms.data(), 1, rooms.size(), f);
	fclose(f);
	_engine = makeEngine(&_system, game.row);
	ASSERT_NE(nullptr, _engine);
	_engine->loadGamePcFile();
	EXPECT_DEATH(_engine->loadRoomItems(5), "loadRoomItems: '../FARROOMS' names a file outside the game's folders");
	_engine.reset();
	remove(beside.c_str());
}

// An item of the database may lie in a room that its rooms file brings
// only when the player first goes there: the database loads, and the item
// is among the room's children once the room is loaded.
TEST_F(AgosDatabaseTest, AnItemWaitingForItsRoomsFileMeetsItsRoomWhenTheRoomLoads) {
	ReleaseFiles game(waxworksRow());
	game.database.strings = { "" };
	game.database.item(3).parent = 5;
	game.database.item(3).properties = { game.database.object(0, {}, 0) };
	game.database.extraItems = 4;
	ItemRecord hall;
	hall.properties = { game.database.room(0, {}) };
	hall.child = 3;
	game.extraFiles["roomslst"] = tableNameList({ { "ROOMS01", { { 3, 3 } } } });
	game.extraFiles["ROOMS01"] = roomsFile(AGOS::kGameTypeWaxworks, { { 5, hall } });

	_engine = makeEngine(&_system, game.row);
	ASSERT_NE(nullptr, _engine);
	const std::vector<uint8_t> bytes = game.database.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
	_engine.reset();

	TempGameDir dir("agos-rooms");
	for (const auto &file : game.files())
		dir.writeFile(file.first, file.second);
	_engine = makeEngine(&_system, game.row);
	ASSERT_NE(nullptr, _engine);
	_engine->loadGamePcFile();
	ASSERT_EQ(nullptr, _engine->derefItem(5));
	ASSERT_TRUE(_engine->loadRoomItems(5));
	AGOS::Item *room = _engine->derefItem(5), *key = _engine->derefItem(3);
	ASSERT_NE(nullptr, room);
	EXPECT_EQ(3, room->child);
	EXPECT_EQ(5, key->parent);
	_engine->setItemParent(key, nullptr);
	EXPECT_EQ(0, room->child);
	EXPECT_EQ(0, key->parent);
	_engine.reset();
}

// A rooms file's items join the tree as the database's do: whole, or the
// game stops with the file named, before a tree operation walks a chain
// that does not hold its items.
TEST_F(AgosDatabaseTest, RoomsFilesMustKeepTheItemTreeWhole) {
	struct Case {
		const char *name;
		uint16_t parent, child, next;  // of item 5, loaded from ROOMS01
		bool whole;
	} cases[] = {
		{ "a room of its own", 0, 0, 0, true },
		{ "inside its own child", 0, 6, 0, false },
		{ "in a room that does not hold it", 3, 0, 0, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReleaseFiles game(waxworksRow());
		game.database.strings = { "" };
		game.database.item(4);
		game.database.item(3).properties = { game.database.room(0, {}) };
		game.database.extraItems = 4;
		ItemRecord hall, key;
		hall.properties = { game.database.room(0, {}) };
		hall.parent = c.parent;
		hall.child = c.child;
		hall.next = c.next;
		std::vector<std::pair<unsigned, ItemRecord>> items = { { 5, hall } };
		if (c.child) {
			key.parent = 0;
			items.push_back({ c.child, key });
		}
		game.extraFiles["roomslst"] = tableNameList({ { "ROOMS01", { { 3, 3 } } } });
		game.extraFiles["ROOMS01"] = roomsFile(AGOS::kGameTypeWaxworks, items);
		TempGameDir dir("agos-rooms");
		for (const auto &file : game.files())
			dir.writeFile(file.first, file.second);
		_engine = makeEngine(&_system, game.row);
		ASSERT_NE(nullptr, _engine);
		_engine->loadGamePcFile();
		if (c.whole) {
			EXPECT_TRUE(_engine->loadRoomItems(5));
			ASSERT_NE(nullptr, _engine->derefItem(5));
			EXPECT_TRUE(_engine->checkItemTree());
		} else {
			EXPECT_DEATH(_engine->loadRoomItems(5), "loadRoomItems: 'ROOMS01' breaks the item tree");
		}
		_engine.reset();
	}
}

} // namespace
