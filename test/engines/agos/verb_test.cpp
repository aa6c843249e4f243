// Hit areas: what the scripts' boxes become, which one the pointer finds,
// and the sentence they make.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <memory>

using namespace AGOSFixture;

namespace {

enum { opAddBox = 235, opDisableBox = 238, opIsBox = 283, opLet = 64 };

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

} // namespace
