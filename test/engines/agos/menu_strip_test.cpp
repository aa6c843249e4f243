// Elvira 2's and Waxworks' verb boxes filled from the menus file, and the
// menu each item names.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

// Each test calls start() itself, since the game varies; the pointer it returns stays owned by
// _engine.
class AgosMenuStripTest : public ::testing::Test {
protected:
	// The game with items 2 (menu 4 in its object record) and 3 (none),
	// zone 1 holding the strip's pictures, and two menus.
	AGOS::AGOSEngine *start(int gameId, int gameType) {
		VgaZoneFiles zone;
		zone.gameType = gameType;
		for (uint16_t id = 101; id <= 103; id++)
			zone.images.push_back({ id, 0, VgaScript(gameType).end().bytes() });
		_dir.writeFile("011.VGA", scriptsFile(zone));
		_dir.writeFile("012.VGA", imagesFile(zone));
		resetEngineEnvironment(_dir.path());
		_engine = makeEngine(&_system, releaseRow(gameId, Common::kPlatformPC));
		if (!_engine)
			return nullptr;
		Database db(gameType);
		db.strings = { "" };
		db.item(2).properties = { db.object(0x80, { 4 }, 0) };
		db.item(3).properties = { db.object(0, {}, 0) };
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		// ASSERT macros need a void function, so a failed load is only recorded here and the test
		// runs on.
		EXPECT_TRUE(_engine->readGameDatabase(in));
		ByteWriter menus;
		// A zero ends each menu, so menu 0 is 5, 6 and menu 1 is 7, 8, 9.
		menus.be16(5).be16(6).be16(0).be16(7).be16(8).be16(9).be16(0);
		_engine->setMenuData(menus.bytes().data(), (uint32)menus.bytes().size());
		for (unsigned id = 111; id <= 114; id++)
			_engine->addHitArea(id, 0, 0, 10, 10, 0x40, 0, nullptr);
		return _engine.get();
	}

	// Members are destroyed in reverse order, so the engine goes before the directory and the
	// system it was made with.
	TestSystem _system;
	TempGameDir _dir{ "agos-menus" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosMenuStripTest, AMenuFillsTheVerbBoxesInOrder) {
	struct Case {
		int gameId, gameType;
		// The strip's first variable: for Waxworks the codes land in 11 to 13, 14 is zeroed and 15
		// takes the count.
		unsigned baseVar;
	} cases[] = { { AGOS::kGameIdElvira2, AGOS::kGameTypeElvira2, 1 }, { AGOS::kGameIdWaxworks, AGOS::kGameTypeWaxworks, 11 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameId);
		AGOS::AGOSEngine *e = start(c.gameId, c.gameType);
		ASSERT_NE(nullptr, e);
		// A stale value in the fourth slot, so that the 0 read later proves the strip clears a
		// slot its three codes leave unused.
		e->writeVariable(c.baseVar + 3, 99);
		e->doMenuStrip(1);
		EXPECT_EQ(7, e->readVariable(c.baseVar));
		EXPECT_EQ(8, e->readVariable(c.baseVar + 1));
		EXPECT_EQ(9, e->readVariable(c.baseVar + 2));
		EXPECT_EQ(0, e->readVariable(c.baseVar + 3));
		EXPECT_EQ(3, e->readVariable(c.baseVar + 4));
		EXPECT_TRUE(e->isHitAreaEnabled(113));
		EXPECT_EQ(9, e->findHitArea(113)->verb);
		EXPECT_FALSE(e->isHitAreaEnabled(114));
		e->clearMenuStrip();
		for (unsigned id = 111; id <= 114; id++)
			EXPECT_FALSE(e->isHitAreaEnabled(id)) << id;
		// start() rewrites the files and resets the environment for the next game, so this engine
		// goes first; e dangles from here on.
		_engine.reset();
	}
}

// Every code of the menu goes to the next variable and the next box; the
// count follows the last of them.
TEST_F(AgosMenuStripTest, EveryCodeOfAMenuFillsTheNextBox) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira2, AGOS::kGameTypeElvira2);
	ASSERT_NE(nullptr, e);
	ByteWriter menus;
	menus.be16(21).be16(22).be16(23).be16(24).be16(25).be16(0);
	e->setMenuData(menus.bytes().data(), (uint32)menus.bytes().size());
	// start() adds only boxes 111 to 114; the fifth code goes to 111 + 4.
	e->addHitArea(115, 0, 0, 10, 10, 0x40, 0, nullptr);
	e->doMenuStrip(0);
	// Variable 5 is both the fifth code's place and the count's, so reading 5 rather than 25 shows
	// the count is written last.
	EXPECT_EQ(5, e->readVariable(1 + 4));
	ASSERT_NE(nullptr, e->findHitArea(115));
	EXPECT_EQ(25, e->findHitArea(115)->verb);
	EXPECT_TRUE(e->isHitAreaEnabled(115));
}

TEST_F(AgosMenuStripTest, EachItemNamesItsMenu) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdWaxworks, AGOS::kGameTypeWaxworks);
	ASSERT_NE(nullptr, e);
	e->setDefaultMenu(2);
	EXPECT_EQ(4u, e->getMenuNumber(e->derefItem(2), 0xFFFF));
	EXPECT_EQ(2u, e->getMenuNumber(e->derefItem(3), 0xFFFF)) << "no menu of its own";
	EXPECT_EQ(0xFFFFu, e->getMenuNumber(nullptr, 0));
	// Waxworks' slots come first.
	e->setMenuNumber(5, 8);
	// Slot 5 holds 8 and outranks the item's own 4; slot 6 was not set, so the item's menu is
	// used.
	EXPECT_EQ(8u, e->getMenuNumber(e->derefItem(2), 5));
	EXPECT_EQ(4u, e->getMenuNumber(e->derefItem(2), 6));
}

} // namespace
