// Hit areas: what the scripts' boxes become, which one the pointer finds,
// and the sentence they make.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/icon_writer.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <memory>

using namespace AGOSFixture;

namespace {

enum { opAddBox = 235, opDelBox = 236, opDisableBox = 238, opIsBox = 283, opLet = 64 };

class AgosVerbTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	AGOS::AGOSEngine *run(const Script &code) {
		Database db(AGOS::kGameTypeElvira1);
		db.strings = { "" };
		db.place(3, 2);
		db.subroutines = { { 101, { Line(code) } } };
		_engine = makeEngine(&_system, elvira1Row());
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in));
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// In the column games a deleted box stays in its slot under its id: the
// scripts still find it, and it counts as a box until it is disabled. Only
// the pixel games look past a slot whose flags are clear.
TEST_F(AgosVerbTest, ADeletedBoxOfTheColumnGamesStillAnswersToItsId) {
	Script s(AGOS::kGameTypeElvira1);
	s.op(opAddBox).word(5).word(10).word(20).word(30).word(40).item(3).word(7);
	s.op(opDelBox).word(5).op(opIsBox).word(5).op(opLet).word(2).word(1).end();
	AGOS::AGOSEngine *e = run(s);
	EXPECT_EQ(1, e->readVariable(2)) << "o_isBox found the deleted box";
	AGOS::HitArea *deleted = e->findHitArea(5);
	ASSERT_NE(nullptr, deleted);
	EXPECT_EQ(0, deleted->flags);
	EXPECT_TRUE(e->isHitAreaEnabled(5));
	// The pointer never finds it: it is not in use.
	e->checkHitAreas(15, 25, 1);
	EXPECT_EQ(nullptr, e->lastClickedHitArea());
	// Disabling it marks the slot, and the next box of that id takes it back.
	e->disableHitArea(5);
	EXPECT_FALSE(e->isHitAreaEnabled(5));
	AGOS::HitArea *again = e->addHitArea(5, 0, 0, 8, 8, 0, 1, nullptr);
	EXPECT_EQ(deleted, again);
	EXPECT_TRUE(e->isHitAreaEnabled(5));
}

TEST(AgosPixelHitAreaTest, ADeletedBoxOfThePixelGamesIsGone) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, feebleRow());
	ASSERT_TRUE(e);
	e->addHitArea(5, 10, 20, 30, 40, 0, 7, nullptr);
	e->deleteHitArea(5);
	EXPECT_EQ(nullptr, e->findHitArea(5));
	EXPECT_FALSE(e->isHitAreaEnabled(5));
}

TEST_F(AgosVerbTest, TheThousandsOfABoxIdAreItsFlags) {
	Script s(AGOS::kGameTypeElvira1);
	s.op(opAddBox).word(3005).word(1010).word(20).word(30).word(40).item(3).word(7);
	s.op(opAddBox).word(16006).word(0).word(0).word(5).word(5).itemValue(7).word(0).end();
	AGOS::AGOSEngine *e = run(s);
	AGOS::HitArea *ha = e->findHitArea(5);
	ASSERT_NE(nullptr, ha);
	EXPECT_EQ(AGOS::kBoxHighlightsUnderPointer | AGOS::kBoxRefreshesVerbs | AGOS::kBoxInUse, ha->flags);
	// An x of 1000 or more picks its item as the first object at once.
	EXPECT_EQ(10, ha->x);
	EXPECT_EQ(AGOS::kVerbPicksObject | 7, ha->verb);
	EXPECT_EQ(e->derefItem(3), ha->item);
	EXPECT_EQ(5, ha->priority);
	AGOS::HitArea *drag = e->findHitArea(6);
	ASSERT_NE(nullptr, drag);
	EXPECT_EQ(AGOS::kBoxDragSource | AGOS::kBoxInUse, drag->flags);
	EXPECT_EQ(nullptr, drag->item);
}

TEST_F(AgosVerbTest, ThePointerFindsTheEnabledAreaOfHighestPriorityLastInTheTable) {
	Script s(AGOS::kGameTypeElvira1);
	s.end();
	AGOS::AGOSEngine *e = run(s);
	e->addHitArea(7, 0, 0, 50, 50, 0, 1, nullptr);
	e->addHitArea(9, 10, 10, 50, 50, 0, 2, nullptr);
	AGOS::HitArea *equal = e->addHitArea(8, 10, 10, 50, 50, 0, 3, nullptr);
	equal->priority = 9;
	struct Case {
		int x, y;
		int verb;  // of the area found, 0 none
	} cases[] = { { 5, 5, 1 }, { 20, 20, 3 }, { 59, 59, 3 }, { 60, 60, 0 } };
	for (const Case &c : cases) {
		e->checkHitAreas(c.x, c.y, 1);
		AGOS::HitArea *found = e->lastClickedHitArea();
		EXPECT_EQ(c.verb, found && c.verb ? found->verb : 0) << c.x << "," << c.y;
	}
	e->disableHitArea(8);
	e->checkHitAreas(20, 20, 1);
	EXPECT_EQ(2, e->lastClickedHitArea()->verb);
	EXPECT_FALSE(e->isHitAreaEnabled(8));
	EXPECT_FALSE(e->isHitAreaEnabled(99));
}

TEST_F(AgosVerbTest, ThePointerShowsTheArrowUntilTheScriptsHideIt) {
	Script s(AGOS::kGameTypeElvira1);
	s.end();
	AGOS::AGOSEngine *e = run(s);
	_system.advanceMillis(100);
	e->delay(0);
	const TestSystem::CursorState &cursor = _system.cursor();
	ASSERT_EQ(16u, cursor.w);
	EXPECT_EQ(255, cursor.keycolor);
	// The arrow's tip: outline, then the white of Elvira 1's colour 15.
	EXPECT_EQ(0, cursor.image[0]);
	EXPECT_EQ(15, cursor.image[16 + 1]);
	EXPECT_EQ(255, cursor.image[15]);
	EXPECT_TRUE(cursor.visible);
	e->mouseOff();
	_system.advanceMillis(100);
	e->delay(0);
	EXPECT_FALSE(_system.cursor().visible);
	e->mouseOn();
	EXPECT_EQ(0u, e->mouseHideCount());
}

TEST_F(AgosVerbTest, AnInventoryShowsTheIconsThatFitAndArrowsForTheRest) {
	// Items 3 to 6 in the box 2, with icons 1, 0, 1, 1 (user flag 7);
	// window 1 is 6 columns by 3 rows: one row of two icons.
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	for (unsigned item = 6; item >= 3; item--) {
		db.place(item, 2);
		db.item(item).properties = { db.userFlags({ 0, 0, 0, 0, 0, 0, 0, item == 4 ? 0 : 1 }) };
	}
	enum { opDefWindow = 229, opDoIcons = 242 };
	Script s(AGOS::kGameTypeElvira1);
	s.op(opDefWindow).word(1).word(2).word(10).word(6).word(3).word(0).word(0).op(opDoIcons).item(2).word(1).end();
	db.subroutines = { { 101, { Line(s) } } };
	_engine = makeEngine(&_system, elvira1Row());
	// Icon 1 is a solid square of colour 5 (drawn as 16 | 5).
	std::vector<uint8_t> icons(2 * AGOS::kIconPlanarBytes, 0);
	const std::vector<uint8_t> square = AGOSFixture::iconPlanes(std::vector<uint8_t>(24 * 24, 5));
	std::copy(square.begin(), square.end(), icons.begin() + AGOS::kIconPlanarBytes);
	_engine->setIconData(icons.data(), (uint32)icons.size());
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(_engine->readGameDatabase(in));
	_engine->runSubroutine(_engine->getSubroutineByID(101));
	AGOS::AGOSEngine *e = _engine.get();

	// Item 4 has no icon; 3 and 5 fill the row, 6 overflows it.
	AGOS::IconArray *array = e->windowTable(1)->iconArray;
	ASSERT_NE(nullptr, array);
	EXPECT_EQ(e->derefItem(3), array->entries[0].item);
	EXPECT_EQ(e->derefItem(5), array->entries[1].item);
	EXPECT_EQ(nullptr, array->entries[2].item);
	EXPECT_NE(nullptr, e->findHitArea(0x7FFB));
	EXPECT_NE(nullptr, e->findHitArea(0x7FFC));
	EXPECT_EQ(16 | 5, e->frontBuffer()[10 * 320 + 16]);
	EXPECT_EQ(16 | 5, e->frontBuffer()[(10 + 23) * 320 + 16 + 24 + 23]);
	// A click on the second icon is a click on item 5.
	e->checkHitAreas(16 + 24 + 2, 12, 1);
	ASSERT_NE(nullptr, e->lastClickedHitArea());
	EXPECT_EQ(e->derefItem(5), e->lastClickedHitArea()->item);
	// Moving item 5 out of the box redraws the inventory: item 6 moves up
	// and the arrows go.
	e->setItemParent(e->derefItem(5), nullptr);
	array = e->windowTable(1)->iconArray;
	EXPECT_EQ(e->derefItem(6), array->entries[1].item);
	EXPECT_EQ(-1, array->downArrow);
	for (unsigned i = 0; e->hitAreaSlot(i); i++)
		EXPECT_FALSE(e->hitAreaSlot(i)->id == 0x7FFC && e->hitAreaSlot(i)->flags) << "slot " << i;
}

} // namespace
