// Elvira 1 from the builder's files through the plugin: detected, started,
// its time event and start subroutine run over the item tree, a table file
// loaded on demand, and the game ended by its own script or by the player.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

using namespace AGOSFixture;

namespace {

enum { opPlace = 51, opLet = 64, opAdd = 65, opEnd = 97, opWhen = 119, opEq = 14 };

Script code() {
	return Script(AGOS::kGameTypeElvira1);
}

// Room 2 holds the lamp 3. Subroutine 1 (the first time event) counts in
// variable 1; the start subroutine puts the player into the room and asks
// for subroutine 200 of TABLES01 two seconds on, which gives the lamp to
// the player and, when asked, ends the game.
Elvira1Files lampGame(bool endsItself) {
	Elvira1Files game;
	Database &db = game.database;
	db.strings = { "cellar", "lamp" };
	db.item(2).child = 3;
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	db.item(3).parent = 2;
	db.item(3).nameText = 1;
	db.item(3).properties = { db.objectE1(1, 0, 1, 0) };
	db.subroutines = {
		{ 1, { Line(code().op(opAdd).word(1).word(1).end()) } },
		{ 101, { Line(code().op(opPlace).itemValue(5).item(2).op(opWhen).word(2).word(200).op(opLet).word(2).word(5).end()) } },
	};
	game.tableList = { { 200, 210, 1 } };
	Script end = code();
	end.op(opPlace).item(3).itemValue(5).op(opEq).word(9).word(endsItself ? 0 : 1).op(opEnd).text(0).end();
	game.tables[1] = { { 200, { Line(end) } } };
	return game;
}

class AgosGameTest : public ::testing::Test {
protected:
	AGOS::AGOSEngine *start(const Elvira1Files &game) {
		_release.reset(new ReleaseFixture(*elvira1Row(), _dir, game.files()));
		_release->configure("elvira1");
		_driver.reset(new GameDriver(_system));
		EXPECT_EQ(1u, GameDriver::detect(AGOS::registerPlugin, _dir.path()).size());
		AGOS::AGOSEngine *e = static_cast<AGOS::AGOSEngine *>(_driver->start(AGOS::registerPlugin, _dir.path()));
		EXPECT_NE(nullptr, e) << _driver->lastError();
		return e;
	}

	TestSystem _system;
	TempGameDir _dir{ "agos" };
	std::unique_ptr<ReleaseFixture> _release;
	std::unique_ptr<GameDriver> _driver;
};

TEST_F(AgosGameTest, ScriptsRunOverTheItemTreeUntilTheGameEndsItself) {
	AGOS::AGOSEngine *e = start(lampGame(true));
	ASSERT_NE(nullptr, e);
	const uint32 started = _system.getMillis();
	GameDriver::Result r = _driver->play({}, 10000);
	EXPECT_EQ(0, r.goResult);
	EXPECT_FALSE(r.hitLimit) << r.failure;
	EXPECT_TRUE(e->quitRequested());
	EXPECT_EQ(1, e->readVariable(1));
	EXPECT_EQ(5, e->readVariable(2));
	EXPECT_EQ(2, e->derefItem(1)->parent);
	EXPECT_EQ(1, e->derefItem(3)->parent);
	EXPECT_GE(_system.getMillis() - started, 1000u);
}

TEST_F(AgosGameTest, TheQuitEventEndsAGameThatWaitsForThePlayer) {
	AGOS::AGOSEngine *e = start(lampGame(false));
	ASSERT_NE(nullptr, e);
	GameDriver::Result r = _driver->play({ _driver->after(3000, [this] { _driver->quit(); }) }, 10000);
	EXPECT_EQ(0, r.goResult);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	EXPECT_TRUE(e->quitRequested());
	EXPECT_EQ(1, e->derefItem(3)->parent);
	EXPECT_EQ(nullptr, e->timeEventList());
}

} // namespace
